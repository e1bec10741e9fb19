// Private sound servers for one test each, speaking PulseAudio's protocol
// on a socket in a short private folder: a PulseAudio daemon (PulseDaemon)
// or PipeWire with its PulseAudio server (PipeWireDaemon). Each has a null
// sink "vsink" whose monitor "vsink.monitor" is the default source, and can
// show the faults a real server shows: its sink suspended, the process
// that serves the socket stopped (SIGSTOP) and continued, killed, and a
// new one started on the same socket. Every process is ended by its id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_pulse {

// Runs a program with a deadline, its output in out; false when it fails,
// or is still running at the deadline (it is then killed): a client of a
// stopped server would wait for ever.
bool RunCommand(const std::vector<std::string>& argv, std::string* out = nullptr,
                std::chrono::milliseconds deadline = std::chrono::seconds(5));
// Starts a program with its environment changed ("NAME=value" sets,
// "NAME" removes) and its output in log; -1 when it cannot. The program is
// killed when the calling thread ends, so call it from one that outlives
// the program (the test's own).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& log);
// Sends signal (continuing a stopped process first) and waits until the
// process is gone, killing it after 5 s; pid is -1 afterwards.
void EndProcess(pid_t& pid, int signal);
// A private folder "<base>/<name>XXXXXX" short enough for a socket path of
// socketTail more bytes, under $TMPDIR or /tmp; empty when none.
std::string MakeShortFolder(const std::string& name, std::size_t socketTail);
std::string ReadAll(const std::string& path);

class SoundServer {
public:
    virtual ~SoundServer() = default;

    // Starts it and waits until the null sink's monitor can be recorded;
    // false at the deadline (all is then ended) with the reason in Error().
    virtual bool Start(std::chrono::milliseconds deadline = std::chrono::seconds(15)) = 0;
    // The process that serves the socket: SIGSTOP, SIGCONT, SIGKILL (waits
    // until it is gone), and a new one on the same socket, waited for as
    // Start waits.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Kill() = 0;
    virtual bool Restart(std::chrono::milliseconds deadline = std::chrono::seconds(15)) = 0;
    virtual std::string Name() const = 0;
    virtual std::string Server() const = 0;

    const std::string& Error() const { return error_; }
    // pactl against this server, with a deadline.
    bool Pactl(const std::vector<std::string>& arguments, std::string* out = nullptr) const;
    bool SuspendSink(bool suspend) const;
    // The null sink's state as pactl lists it ("SUSPENDED", "IDLE",
    // "RUNNING"); empty when it cannot be read.
    std::string SinkState() const;
    // The monitor source is listed: the server is ready for the tests.
    bool MonitorListed() const;

protected:
    std::string error_;
};

class PulseDaemon : public SoundServer {
public:
    // suspendOnIdle: the sink suspends after one second without a playing
    // stream (module-suspend-on-idle), as on a desktop.
    explicit PulseDaemon(bool suspendOnIdle = false) : suspendOnIdle_(suspendOnIdle) {}
    // Ends the daemon if it still runs and removes its folder.
    ~PulseDaemon() override;
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    bool Start(std::chrono::milliseconds deadline = std::chrono::seconds(15)) override;
    void Pause() override;
    void Resume() override;
    // SIGKILL, as a crash would end it; waits until it is gone.
    void Kill() override;
    bool Restart(std::chrono::milliseconds deadline = std::chrono::seconds(15)) override;
    // SIGTERM, then SIGKILL if it lingers; waits until it is gone.
    void Stop();
    std::string Name() const override { return "PulseAudio"; }
    std::string Server() const override { return "unix:" + directory_ + "/native"; }
    bool Running() const { return pid_ > 0; }

private:
    bool Launch(std::chrono::milliseconds deadline);

    bool suspendOnIdle_;
    pid_t pid_ = -1;
    std::string directory_;
};

// A server address where nothing listens.
std::string AbsentServer();

}  // namespace testing_pulse
