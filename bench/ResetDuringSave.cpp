// How long RESET and EXIT keep the user-interface thread while a
// two-hour recording (317.5 MB) is being saved: with the files fake
// holding one write for 300 ms, as a stalling disk does, and with the
// POSIX files on a real folder at three points of the save (a tenth and
// half of it written, and all of it, as the file is flushed). After EXIT
// it also times the dialog's end, which waits for the writer to remove its
// file once the window is gone. The dialog runs on the fake platform
// otherwise. A measuring tool, not a test: `tools/bench.sh --reset` builds
// it from this tree and from an earlier version and runs them side by
// side. It prints one line per measurement: where, what, milliseconds.
// It exits 1 when a case could not be brought to the state it measures;
// with --fake-files-only (the test command's brief run) it leaves out the
// cases on the real folder, whose time is the disk's.
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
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

constexpr long kTmpfsMagic = 0x01021994;
constexpr auto kStall = std::chrono::milliseconds(300);

// The fake platform with the real files and threads when asked for.
class SavingPlatform : public fake::FakePlatform {
public:
    explicit SavingPlatform(bool realFiles) : realFiles_(realFiles) {}
    plat::Files* files() override { return realFiles_ ? &posix_ : fake::FakePlatform::files(); }
    plat::Workers* workers() override {
        return realFiles_ ? &threads_ : fake::FakePlatform::workers();
    }

private:
    bool realFiles_;
    lnx::PosixFiles posix_;
    lnx::ThreadWorkers threads_;
};

// The dialog with two hours recorded, the whole buffer full.
class TwoHourRecording {
public:
    explicit TwoHourRecording(bool realFiles) : platform_(realFiles) {
        window_ = saving_dialog::StartRecording(platform_, dialog_);
        CSoundRecorder::CSoundCapture* capture = dialog_->m_pCapture;
        if (capture == nullptr || !capture->m_pSamples) return;
        std::uint8_t* samples = capture->m_pSamples.get();
        for (std::uint32_t i = 0; i < capture->m_nCapacity; ++i)
            samples[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
        capture->m_nWritePos = capture->m_nCapacity;
    }
    bool Recording() const {
        const CSoundRecorder::CSoundCapture* capture = dialog_->m_pCapture;
        return capture != nullptr && capture->m_bRecording == 1 && capture->m_nWritePos > 0;
    }
    std::uint64_t FileBytes() const { return 44ull + dialog_->m_pCapture->m_nWritePos; }

    void Save(const std::string& path) {
        saving_dialog::AnswerSaveDialog(*window_, path);
        saving_dialog::ChooseSave(*window_);
    }
    // RESET or EXIT, timed on this thread, the dialog's one.
    double Press(int control) {
        const auto start = Clock::now();
        window_->Click(control);
        return Milliseconds(Clock::now() - start);
    }
    // The dialog's end, which waits for whatever save is still running.
    double End() {
        const auto start = Clock::now();
        dialog_.reset();
        return Milliseconds(Clock::now() - start);
    }
    fake::FakeFiles& FakeFiles() { return platform_.files_; }

    static double Milliseconds(Clock::duration span) {
        return std::chrono::duration<double, std::milli>(span).count();
    }

private:
    SavingPlatform platform_;
    std::unique_ptr<COrvaneDlg> dialog_;
    fake::FakeWindow* window_ = nullptr;
};

const char* ActionName(int control) {
    return control == IDC_RESET ? "RESET" : "EXIT";
}

void Report(const std::string& where, const std::string& what, double milliseconds) {
    std::printf("%s\t%s\t%.3f\n", where.c_str(), what.c_str(), milliseconds);
    std::fflush(stdout);
}

// Says why a case measured nothing; false for main's exit status.
bool NotMeasured(const std::string& where, const char* why) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), why);
    return false;
}

// The disk stalls in one write for 300 ms, then goes on.
bool StalledWrite(int control) {
    const std::string where = "fake files, a write stalled 300 ms";
    TwoHourRecording recording(false);
    if (!recording.Recording()) return NotMeasured(where, "START recorded nothing");
    recording.FakeFiles().HoldWritesAfter(2);
    recording.Save("/talks/talk.wav");
    if (!recording.FakeFiles().WaitUntilHeld(std::chrono::seconds(10)))
        return NotMeasured(where, "the save never reached the stalled write");
    std::thread disk([&recording] {
        std::this_thread::sleep_for(kStall);
        recording.FakeFiles().ReleaseWrites();
    });
    const double pressed = recording.Press(control);
    disk.join();
    const double ended = recording.End();
    Report(where, ActionName(control), pressed);
    if (control != IDC_RESET) Report(where, "the end after EXIT", ended);
    return true;
}

// The largest file in folder other than target: the save's temporary file.
std::uint64_t TemporaryBytes(const std::string& folder, const std::string& target) {
    std::uint64_t largest = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().string() == target) continue;
        const std::uint64_t size = entry.file_size(error);
        if (!error && size > largest) largest = size;
    }
    return largest;
}

// A save to a real folder, pressed once this share of it is written. A save
// that a fast disk ended before the share could be seen is only reported.
bool RealSave(const std::string& folder, int percent, int control) {
    TwoHourRecording recording(true);
    if (!recording.Recording()) return NotMeasured("POSIX files", "START recorded nothing");
    const std::string target = folder + "/talk.wav";
    const std::uint64_t wanted = recording.FileBytes() * static_cast<std::uint64_t>(percent) / 100;
    recording.Save(target);
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while (TemporaryBytes(folder, target) < wanted) {
        if (fs::exists(target) || Clock::now() > deadline) {
            std::fprintf(stderr, "the save ended before %d %% could be seen\n", percent);
            recording.End();
            fs::remove(target);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double pressed = recording.Press(control);
    const double ended = recording.End();
    const std::string where = percent < 100
                                  ? "POSIX files, " + std::to_string(percent) + " % written"
                                  : "POSIX files, all written, in the flush";
    Report(where, ActionName(control), pressed);
    if (control != IDC_RESET) Report(where, "the end after EXIT", ended);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        fs::remove(entry.path(), ignored);
    // The next round starts with nothing of this one left to write.
    ::sync();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int rounds = 1;
    bool fakeFilesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--fake-files-only") {
            fakeFilesOnly = true;
        } else if (argument == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else if (argument == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s {--folder DIR | --fake-files-only} [--rounds N]\n",
                         argv[0]);
            return 2;
        }
    }
    bool measured = true;
    if (fakeFilesOnly) {
        for (int round = 0; round < rounds; ++round)
            for (const int control : {IDC_RESET, plat::kIdOk}) measured &= StalledWrite(control);
        return measured ? 0 : 1;
    }
    if (folder.empty() || !fs::is_directory(folder) || !fs::is_empty(folder)) {
        std::fprintf(stderr, "--folder must name an empty folder on the disk to measure\n");
        return 2;
    }
    struct statfs system {};
    if (::statfs(folder.c_str(), &system) == 0 && system.f_type == kTmpfsMagic)
        std::fprintf(stderr, "%s is on tmpfs, where a flush costs nothing\n", folder.c_str());

    for (int round = 0; round < rounds; ++round) {
        for (const int control : {IDC_RESET, plat::kIdOk}) {
            measured &= StalledWrite(control);
            for (const int percent : {10, 50, 100}) measured &= RealSave(folder, percent, control);
        }
    }
    return measured ? 0 : 1;
}
