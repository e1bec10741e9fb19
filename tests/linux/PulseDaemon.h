// A private PulseAudio daemon for one test: its own runtime directory and
// socket, a null sink "vsink" whose monitor "vsink.monitor" is the default
// source, ended by its process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace testing_pulse {

class PulseDaemon {
public:
    PulseDaemon() = default;
    // Ends the daemon if it still runs and removes its directory.
    ~PulseDaemon();
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    // Starts it and waits until a client can connect; false at the deadline
    // (the daemon is then ended) with the reason in Error().
    bool Start(std::chrono::milliseconds deadline = std::chrono::seconds(15));
    // SIGKILL, as a crash would end it; waits until it is gone.
    void Kill();
    // SIGTERM, then SIGKILL if it lingers; waits until it is gone.
    void Stop();

    bool Running() const { return pid_ > 0; }
    std::string Server() const { return "unix:" + directory_ + "/native"; }
    const std::string& Error() const { return error_; }

private:
    void End(int signal);

    pid_t pid_ = -1;
    std::string directory_;
    std::string error_;
};

// A server address where nothing listens.
std::string AbsentServer();

}  // namespace testing_pulse
