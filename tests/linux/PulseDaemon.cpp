// Implements PulseDaemon with fork and exec.
#include "PulseDaemon.h"

#include <fcntl.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_pulse {
namespace {

bool CanConnect(const std::string& server) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = 22050;
    sampleFormat.channels = 1;
    int error = 0;
    pa_simple* probe = pa_simple_new(server.c_str(), "probe", PA_STREAM_RECORD, "vsink.monitor",
                                     "probe", &sampleFormat, nullptr, nullptr, &error);
    if (probe == nullptr) return false;
    pa_simple_free(probe);
    return true;
}

// A private folder for the daemon's socket "<folder>/native": under
// $TMPDIR, or under /tmp when the socket's path would not fit the 107
// bytes a Unix socket address holds there (or no folder can be made
// there). Empty when none could be made at all.
std::string MakeSocketFolder() {
    constexpr std::size_t kSocketPathMax = sizeof(sockaddr_un::sun_path) - 1;
    const std::string name = "/orvane-pulse-XXXXXX";
    const std::string socket = "/native";
    const char* tmpdir = std::getenv("TMPDIR");
    for (std::string base : {std::string(tmpdir != nullptr ? tmpdir : ""), std::string("/tmp")}) {
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        if (base.empty() || base[0] != '/') continue;
        if (base.size() + name.size() + socket.size() > kSocketPathMax) continue;
        std::string pattern = base + name;
        if (mkdtemp(pattern.data()) != nullptr) return pattern;
    }
    return {};
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

PulseDaemon::~PulseDaemon() {
    Stop();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
}

bool PulseDaemon::Start(std::chrono::milliseconds deadline) {
    directory_ = MakeSocketFolder();
    if (directory_.empty()) {
        error_ = "no temporary directory";
        return false;
    }
    const std::string socketArg =
        "--load=module-native-protocol-unix socket=" + directory_ + "/native auth-anonymous=1";
    const std::string log = directory_ + "/daemon.log";
    pid_ = fork();
    if (pid_ == 0) {
        // The child: its own runtime and home, so it meets no other daemon.
        setenv("XDG_RUNTIME_DIR", directory_.c_str(), 1);
        setenv("HOME", directory_.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", directory_.c_str(), 1);
        setenv("PULSE_STATE_PATH", directory_.c_str(), 1);
        // Nor any session bus: with no bus running, the daemon's attempt to
        // register on one would start a bus daemon for the X display,
        // which outlives the test.
        unsetenv("DISPLAY");
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // norewinds: a stream that starts on a sink that has already
        // rendered ahead would rewrite it, and the monitor, which has been
        // handed the old samples, would miss the start of the new sound.
        execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
               "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr", socketArg.c_str(),
               "--load=module-null-sink sink_name=vsink norewinds=1", "--load=module-always-sink",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the daemon ended at start: " + ReadAll(log);
            return false;
        }
        if (CanConnect(Server())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "the daemon took no connection in time: " + ReadAll(log);
    Stop();
    return false;
}

void PulseDaemon::End(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void PulseDaemon::Kill() {
    End(SIGKILL);
}

void PulseDaemon::Stop() {
    End(SIGTERM);
}

std::string AbsentServer() {
    return "unix:/nonexistent/orvane-test/native";
}

}  // namespace testing_pulse
