// The three save types side by side in one run: two hours of a speech-like
// signal (syllables of a voiced tone with a moving pitch and a rising and
// falling level, a pause every few seconds, a little noise) are recorded
// into the dialog on the fake platform and saved through the save entry
// as WAV, FLAC and Opus with the POSIX files and real threads into a
// folder on disk. For each it prints the worker's CPU seconds, the wall
// seconds, the file's size and the longest the user-interface thread was
// held by one message while the save ran (it goes on ticking meanwhile),
// and it checks that `flac -d` gives back the WAV file's
// bytes. A measuring tool, not a test, built with the benchmarks; `--minutes
// N` records less than two hours.
// It prints one line per type: type, CPU s, wall s, bytes, longest wait ms;
// then, for FLAC and Opus, how long RESET a second into the save holds the
// window and how long until the encoding has stopped and its file is gone.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/OrvaneDlg.h"
#include "bench/SavingDialog.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/PosixFiles.h"
#include "platform/linux/ThreadWorkers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Real threads that note how much CPU time each work took on its own thread.
class TimedWorkers : public plat::Workers {
public:
    std::unique_ptr<plat::Worker> Start(std::function<void()> work) override {
        return threads_.Start([this, work = std::move(work)] {
            const double before = ThreadCpuSeconds();
            work();
            cpuSeconds_.store(ThreadCpuSeconds() - before);
        });
    }
    double LastCpuSeconds() const { return cpuSeconds_.load(); }

private:
    lnx::ThreadWorkers threads_;
    std::atomic<double> cpuSeconds_{0};
};

class SavingPlatform : public fake::FakePlatform {
public:
    plat::Files* files() override { return &posix_; }
    plat::Workers* workers() override { return &workers_; }
    TimedWorkers& timed() { return workers_; }

private:
    lnx::PosixFiles posix_;
    TimedWorkers workers_;
};

// Speech-like: syllables of 120 to 300 ms of a voiced tone (a fundamental
// of 100 to 220 Hz with four harmonics), a level that rises and falls over
// each, short gaps between them and a pause of a second or so every few
// seconds, over quiet noise.
void FillSpeech(std::int16_t* samples, std::size_t count) {
    std::uint32_t noise = 12345;
    std::size_t i = 0;
    double phase = 0;
    while (i < count) {
        noise = noise * 1664525u + 1013904223u;
        const bool pause = noise % 8 == 0;
        const std::size_t length = pause ? 15000 + noise % 15000 : 2600 + noise % 4000;
        const double pitch = 100 + (noise >> 8) % 120;
        for (std::size_t n = 0; n < length && i < count; ++n, ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double hiss = static_cast<double>(static_cast<int>(noise >> 20) - 2048) / 8;
            if (pause) {
                samples[i] = static_cast<std::int16_t>(hiss);
                continue;
            }
            const double envelope =
                std::sin(M_PI * static_cast<double>(n) / static_cast<double>(length));
            phase += 2 * M_PI * pitch *
                     (1 + 0.1 * static_cast<double>(n) / static_cast<double>(length)) / 22050;
            double voice = 0;
            for (int h = 1; h <= 5; ++h) voice += std::sin(h * phase) / h;
            samples[i] = static_cast<std::int16_t>(5000 * envelope * voice + hiss);
        }
    }
}

struct Result {
    double cpu = 0;
    double wall = 0;
    std::uintmax_t bytes = 0;
    double longestWaitMs = 0;
    bool ok = false;
};

class Recording {
public:
    explicit Recording(int minutes) {
        window_ = saving_dialog::StartRecording(platform_, dialog_);
        CSoundRecorder::CSoundCapture* capture = dialog_->m_pCapture;
        if (capture == nullptr || !capture->m_pSamples) return;
        const std::uint64_t bytes = std::min<std::uint64_t>(
            capture->m_nCapacity, static_cast<std::uint64_t>(minutes) * kRecordingBytesPerMinute);
        // The recording as if it had been taken: the buffer filled in place.
        FillSpeech(reinterpret_cast<std::int16_t*>(capture->m_pSamples.get()), bytes / 2);
        capture->m_nWritePos = static_cast<std::uint32_t>(bytes);
        ok_ = true;
    }
    bool Ok() const { return ok_; }

    // Saves as the type chosen in the dialog's list, ticking as the clock
    // does meanwhile, and times every message the window handles.
    Result Save(const std::string& path, const char16_t* listed) {
        Result result;
        saving_dialog::AnswerSaveDialog(*window_, path, listed);
        const auto started = Clock::now();
        auto timed = [&result](auto&& call) {
            const auto before = Clock::now();
            call();
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - before).count();
            if (ms > result.longestWaitMs) result.longestWaitMs = ms;
        };
        timed([this] { saving_dialog::ChooseSave(*window_); });
        while (dialog_->m_saves.Running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            platform_.clock_.AdvanceMilliseconds(20);
            timed([this] { window_->Pump(); });
            timed([this] { window_->Tick(); });
        }
        result.wall = std::chrono::duration<double>(Clock::now() - started).count();
        result.cpu = platform_.timed().LastCpuSeconds();
        std::error_code error;
        result.bytes = fs::file_size(path, error);
        result.ok = !error;
        return result;
    }

    // RESET a while into a save of the type (a second, or a third of the
    // time the whole save took): how long the click holds the window, how
    // long until the worker has stopped and removed its file, and whether
    // the folder is empty then.
    struct Reset {
        bool during = false;  // false when the save ended before RESET
        double clickMs = 0;
        double stoppedMs = 0;
        bool nothingLeft = false;
    };
    Reset ResetDuringSave(const fs::path& folder, const char16_t* listed, double wholeSeconds) {
        Reset reset;
        saving_dialog::AnswerSaveDialog(*window_, (folder / "gone").string(), listed);
        saving_dialog::ChooseSave(*window_);
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(1.0, wholeSeconds / 3)));
        reset.during = dialog_->m_saves.Running();
        const auto pressed = Clock::now();
        window_->Click(IDC_RESET);
        reset.clickMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        while (dialog_->m_saves.Stopped() != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            window_->Pump();
        }
        reset.stoppedMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        reset.nothingLeft = !reset.during || fs::is_empty(folder);
        return reset;
    }

private:
    SavingPlatform platform_;
    std::unique_ptr<COrvaneDlg> dialog_;
    fake::FakeWindow* window_ = nullptr;
    bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    int minutes = 120;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--minutes") == 0) minutes = std::atoi(argv[i + 1]);
    const char* base = std::getenv("ORVANE_BENCH_DIR");
    std::string pattern =
        std::string(base != nullptr ? base : "/var/tmp") + "/orvane-formats-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    Recording recording(minutes);
    if (!recording.Ok()) {
        std::fprintf(stderr, "START recorded nothing\n");
        return 1;
    }
    std::printf("%d min of speech-like sound\n", minutes);
    std::printf("type\tcpu_s\twall_s\tbytes\tlongest_ui_wait_ms\n");
    bool ok = true;
    double wall[3] = {};
    const struct {
        const char* name;
        const char16_t* listed;
    } types[] = {{"wav", u"wav"}, {"flac", u"flac"}, {"opus", u"opus"}};
    for (std::size_t t = 0; t < 3; ++t) {
        const auto& type = types[t];
        const fs::path path = folder / (std::string("talk.") + type.name);
        const Result result = recording.Save(path.string(), type.listed);
        wall[t] = result.wall;
        ok = ok && result.ok;
        std::printf("%s\t%.2f\t%.2f\t%ju\t%.2f\n", type.name, result.cpu, result.wall, result.bytes,
                    result.longestWaitMs);
        std::fflush(stdout);
    }
    // RESET during each encoded save, each on a recording of its own.
    for (std::size_t t = 1; t < 3; ++t) {
        const auto& type = types[t];
        const fs::path empty = folder / (std::string("reset-") + type.name);
        fs::create_directory(empty);
        Recording another(minutes);
        const Recording::Reset reset = another.ResetDuringSave(empty, type.listed, wall[t]);
        ok = ok && reset.nothingLeft;
        if (!reset.during) {
            std::printf("RESET during %s\tthe save had ended\n", type.name);
            continue;
        }
        std::printf("RESET during %s\tclick %.2f ms\tstopped, file removed %.2f ms\t%s\n",
                    type.name, reset.clickMs, reset.stoppedMs,
                    reset.nothingLeft ? "nothing left" : "FILES LEFT");
        std::fflush(stdout);
    }
    // FLAC gives back the WAV file's bytes.
    const std::string decoded = (folder / "back.wav").string();
    const std::string decode = "(flac -d -s -f -o '" + decoded + "' '" +
                               (folder / "talk.flac").string() + "' && cmp -s '" + decoded + "' '" +
                               (folder / "talk.wav").string() + "')";
    std::fflush(stdout);
    const bool exact = std::system((decode + " 2>/dev/null").c_str()) == 0;
    std::printf("flac bit-exact\t%s\n", exact ? "yes" : "no");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return ok && exact ? 0 : 1;
}
