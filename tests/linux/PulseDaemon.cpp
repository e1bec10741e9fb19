// Implements the sound servers' shared tools and PulseDaemon with fork and
// exec. Self-contained (libc and pactl only), as other test programs build
// it in as it is.
#include "PulseDaemon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_pulse {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The environment of this process with entries replaced or added ("NAME=
// value") or removed ("NAME"), built before fork: the child of a threaded
// process may only exec.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool changed = false;
        for (const std::string& change : changes)
            changed = changed || text.rfind(change.substr(0, change.find('=')) + "=", 0) == 0;
        if (!changed) entries.push_back(text);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos) entries.push_back(change);
    return entries;
}

// Waits for pid to end until the deadline; true when it has (pid is then -1).
bool WaitGone(pid_t& pid, Clock::time_point until) {
    while (Clock::now() < until) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

bool RunCommand(const std::vector<std::string>& argv, std::string* out,
                std::chrono::milliseconds deadline) {
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers = Pointers(arguments);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return false;
    }
    const auto until = Clock::now() + deadline;
    std::string text;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) break;
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    pid_t child = pid;
    int status = 0;
    bool ended = false;
    while (Clock::now() < until) {
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return false;
    }
    if (out != nullptr) *out = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& log) {
    std::vector<std::string> arguments = argv;
    std::vector<char*> argumentPointers = Pointers(arguments);
    std::vector<std::string> entries = Environment(environment);
    std::vector<char*> entryPointers = Pointers(entries);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A server dies with the test that started it, also when the test
        // is killed or aborts (a sanitizer's report, a time-out).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execvpe(argumentPointers[0], argumentPointers.data(), entryPointers.data());
        _exit(127);
    }
    return pid;
}

void EndProcess(pid_t& pid, int signal) {
    if (pid <= 0) return;
    // A stopped process only dies of SIGKILL.
    kill(pid, SIGCONT);
    kill(pid, signal);
    if (WaitGone(pid, Clock::now() + std::chrono::seconds(5))) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

std::string MakeShortFolder(const std::string& name, std::size_t socketTail) {
    constexpr std::size_t kSocketPathMax = sizeof(sockaddr_un::sun_path) - 1;
    const std::string leaf = "/" + name + "XXXXXX";
    const char* tmpdir = std::getenv("TMPDIR");
    for (std::string base : {std::string(tmpdir != nullptr ? tmpdir : ""), std::string("/tmp")}) {
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        if (base.empty() || base[0] != '/') continue;
        if (base.size() + leaf.size() + socketTail > kSocketPathMax) continue;
        std::string pattern = base + leaf;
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

bool SoundServer::Pactl(const std::vector<std::string>& arguments, std::string* out) const {
    std::vector<std::string> argv{"pactl", "-s", Server()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, out);
}

bool SoundServer::SuspendSink(bool suspend) const {
    return Pactl({"suspend-sink", "vsink", suspend ? "1" : "0"});
}

std::string SoundServer::SinkState() const {
    std::string listing;
    if (!Pactl({"list", "short", "sinks"}, &listing)) return {};
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t')) fields.push_back(field);
        if (fields.size() >= 5 && fields[1] == "vsink") return fields.back();
    }
    return {};
}

bool SoundServer::MonitorListed() const {
    std::string listing;
    return Pactl({"list", "short", "sources"}, &listing) &&
           listing.find("\tvsink.monitor\t") != std::string::npos;
}

PulseDaemon::~PulseDaemon() {
    Stop();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
}

bool PulseDaemon::Start(std::chrono::milliseconds deadline) {
    directory_ = MakeShortFolder("orvane-pulse-", std::strlen("/native"));
    if (directory_.empty()) {
        error_ = "no temporary directory";
        return false;
    }
    return Launch(deadline);
}

bool PulseDaemon::Restart(std::chrono::milliseconds deadline) {
    if (pid_ > 0) Kill();
    return Launch(deadline);
}

bool PulseDaemon::Launch(std::chrono::milliseconds deadline) {
    const std::string log = directory_ + "/daemon.log";
    std::vector<std::string> argv{
        "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
        "--disable-shm=yes", "--log-target=stderr",
        "--load=module-native-protocol-unix socket=" + directory_ + "/native auth-anonymous=1",
        // norewinds: a stream that starts on a sink that has already
        // rendered ahead would rewrite it, and the monitor, which has been
        // handed the old samples, would miss the start of the new sound.
        "--load=module-null-sink sink_name=vsink norewinds=1", "--load=module-always-sink"};
    if (suspendOnIdle_) argv.push_back("--load=module-suspend-on-idle timeout=1");
    // Its own runtime and home, so it meets no other daemon; nor any
    // session bus: with no bus running, the daemon's attempt to register
    // on one would start a bus daemon for the X display, which outlives
    // the test.
    pid_ = Spawn(
        argv,
        {"XDG_RUNTIME_DIR=" + directory_, "HOME=" + directory_, "PULSE_RUNTIME_PATH=" + directory_,
         "PULSE_STATE_PATH=" + directory_, "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=disabled:"},
        log);
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    const auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the daemon ended at start: " + ReadAll(log);
            return false;
        }
        if (MonitorListed()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "the daemon took no connection in time: " + ReadAll(log);
    Stop();
    return false;
}

void PulseDaemon::Pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void PulseDaemon::Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

void PulseDaemon::Kill() {
    EndProcess(pid_, SIGKILL);
}

void PulseDaemon::Stop() {
    EndProcess(pid_, SIGTERM);
}

std::string AbsentServer() {
    return "unix:/nonexistent/orvane-test/native";
}

}  // namespace testing_pulse
