// Implements PipeWireDaemon.
#include "PipeWireDaemon.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_pulse {
namespace {

using Clock = std::chrono::steady_clock;

// Loading this gives both ends the tests need: the sink vsink and its monitor source, which the
// PulseAudio server lists as vsink.monitor.
constexpr char kSinkConfiguration[] = R"(context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink  node.name = "vsink"  node.description = "vsink"
             media.class = "Audio/Sink"  audio.position = [ FL FR ]
             monitor.channel-volumes = true  monitor.passthrough = true } } ]
)";

// Empty entries are skipped, so "/a::/b" tries /a and then /b, and an unset PATH falls back to the
// two usual folders.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Looks every 10 ms. Once the time is up it returns false without looking, even if the path is
// there by then.
bool WaitFor(const std::string& path, Clock::time_point until) {
    while (Clock::now() < until) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

std::string PipeWireDaemon::Missing() {
    std::string missing;
    for (const char* program :
         {"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "pactl"}) {
        if (!OnPath(program)) missing += std::string(missing.empty() ? "" : " ") + program;
    }
    return missing;
}

// Ends the processes in the reverse order of Start, clients before what they connect to. The
// folder goes last, as it holds their sockets and log.
PipeWireDaemon::~PipeWireDaemon() {
    EndProcess(pulseServer_, SIGTERM);
    EndProcess(sessionManager_, SIGTERM);
    EndProcess(pipewire_, SIGTERM);
    EndProcess(bus_, SIGTERM);
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
}

// Built from directory_, so it is of use only once Start has set that. The runtime folder decides
// where the sockets appear, and it must match the paths Start waits for and Server() returns.
std::vector<std::string> PipeWireDaemon::Environment() const {
    return {"XDG_RUNTIME_DIR=" + directory_,
            "XDG_CONFIG_HOME=" + directory_ + "/config",
            "XDG_STATE_HOME=" + directory_ + "/state",
            "XDG_DATA_HOME=" + directory_ + "/data",
            "HOME=" + directory_,
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + directory_ + "/bus",
            "PULSE_CLIENTCONFIG=" + directory_ + "/client.conf",
            "PULSE_SERVER",
            "PIPEWIRE_REMOTE",
            "PIPEWIRE_RUNTIME_DIR",
            "DISPLAY"};
}

// Takes the log into error_ and ends all four processes, but leaves the folder to the destructor.
// It returns false so that callers can return its result directly.
bool PipeWireDaemon::Fail(const std::string& why) {
    error_ = why + "\n" + ReadAll(directory_ + "/servers.log");
    EndProcess(pulseServer_, SIGKILL);
    EndProcess(sessionManager_, SIGKILL);
    EndProcess(pipewire_, SIGKILL);
    EndProcess(bus_, SIGKILL);
    return false;
}

bool PipeWireDaemon::Start(std::chrono::milliseconds deadline) {
    // One end time covers all the steps: if the bus takes 2 of 15 seconds, 13 are left for the
    // rest.
    const auto until = Clock::now() + deadline;
    // The suffix adds 13 characters, and a Unix socket path on Linux has to fit in 108 bytes.
    directory_ = MakeShortFolder("orvane-pw-", std::strlen("/pulse/native"));
    if (directory_.empty()) {
        error_ = "no temporary directory";
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(directory_ + "/config/pipewire/pipewire.conf.d", ignored);
    // PipeWire reads this at startup, so it must be on disk before the spawn; the temporary stream
    // closes at the end of the statement.
    std::ofstream(directory_ + "/config/pipewire/pipewire.conf.d/vsink.conf") << kSinkConfiguration;
    // Keeps a PulseAudio client from starting a server of its own while ours is down.
    std::ofstream(directory_ + "/client.conf") << "autospawn = no\n";
    const std::string log = directory_ + "/servers.log";

    bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                  "--address=unix:path=" + directory_ + "/bus"},
                 Environment(), log);
    if (bus_ < 0 || !WaitFor(directory_ + "/bus", until)) return Fail("no session bus");
    pipewire_ = Spawn({"pipewire"}, Environment(), log);
    if (pipewire_ < 0 || !WaitFor(directory_ + "/pipewire-0", until))
        return Fail("PipeWire did not start");
    // There is no socket to wait for here; the loop on the defaults below shows whether it works.
    sessionManager_ = Spawn({"wireplumber"}, Environment(), log);
    if (sessionManager_ < 0) return Fail("WirePlumber did not start");
    // Fail has already run in there, and a second call would overwrite its reason.
    if (!StartPulseServer(until)) return false;
    // The defaults live in WirePlumber's metadata, which may come a moment
    // after the PulseAudio server lists the sink.
    while (Clock::now() < until) {
        std::string info;
        if (Pactl({"set-default-sink", "vsink"}) &&
            Pactl({"set-default-source", "vsink.monitor"}) && Pactl({"info"}, &info) &&
            info.find("Default Source: vsink.monitor\n") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Fail("the null sink could not be made the default");
}

// A successful spawn proves little, so this waits until the server lists the monitor.
bool PipeWireDaemon::StartPulseServer(Clock::time_point until) {
    pulseServer_ = Spawn({"pipewire-pulse"}, Environment(), directory_ + "/servers.log");
    if (pulseServer_ < 0) return Fail("pipewire-pulse did not start");
    while (Clock::now() < until) {
        if (MonitorListed()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Fail("pipewire-pulse listed no vsink.monitor in time");
}

void PipeWireDaemon::Pause() {
    // The check matters: kill with -1, the value before Start, would signal every process we may
    // signal.
    if (pulseServer_ > 0) kill(pulseServer_, SIGSTOP);
}

void PipeWireDaemon::Resume() {
    if (pulseServer_ > 0) kill(pulseServer_, SIGCONT);
}

void PipeWireDaemon::Kill() {
    EndProcess(pulseServer_, SIGKILL);
}

// The time starts afresh here. If it runs out, Fail ends the bus, PipeWire and the session manager
// too.
bool PipeWireDaemon::Restart(std::chrono::milliseconds deadline) {
    Kill();
    return StartPulseServer(Clock::now() + deadline);
}

}  // namespace testing_pulse
