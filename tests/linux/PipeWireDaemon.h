// A private PipeWire for one test, headless, with its PulseAudio server
// (pipewire-pulse), its session manager (WirePlumber) and a session bus of
// its own, all in one short private folder. The null sink "vsink" is
// defined in PipeWire's own configuration, so it survives a restart of the
// PulseAudio server, which is the process the faults are shown on.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "PulseDaemon.h"

namespace testing_pulse {

class PipeWireDaemon : public SoundServer {
public:
    PipeWireDaemon() = default;
    // Ends every process it started and removes its folder.
    ~PipeWireDaemon() override;
    PipeWireDaemon(const PipeWireDaemon&) = delete;
    PipeWireDaemon& operator=(const PipeWireDaemon&) = delete;

    // The programs it needs that this machine lacks, space-separated;
    // empty when it has them all.
    static std::string Missing();

    bool Start(std::chrono::milliseconds deadline = std::chrono::seconds(15)) override;
    void Pause() override;
    void Resume() override;
    void Kill() override;
    bool Restart(std::chrono::milliseconds deadline = std::chrono::seconds(15)) override;
    std::string Name() const override { return "PipeWire"; }
    std::string Server() const override { return "unix:" + directory_ + "/pulse/native"; }

private:
    bool StartPulseServer(std::chrono::steady_clock::time_point until);
    bool Fail(const std::string& why);
    std::vector<std::string> Environment() const;

    std::string directory_;
    pid_t bus_ = -1;
    pid_t pipewire_ = -1;
    pid_t sessionManager_ = -1;
    pid_t pulseServer_ = -1;
};

}  // namespace testing_pulse
