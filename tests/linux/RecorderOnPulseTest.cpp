// The program's own recorder on the PulseAudio wave-in: with no daemon it
// ends in its "no device" state, and when the daemon dies mid-recording it
// keeps what it had, takes nothing more, stops without a hang and frees
// everything, as under Windows when the sound server goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PulseDaemon.h"
#include "app/OrvaneDlg.h"
#include "capture/SoundRecorder.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/PulseWaveIn.h"

namespace {

using namespace std::chrono_literals;

std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The fake platform for everything but capture.
class PulsePlatform : public fake::FakePlatform {
public:
    explicit PulsePlatform(const std::string& server) : pulse_(server) {}
    plat::WaveIn& waveIn() override { return pulse_; }

private:
    lnx::PulseWaveIn pulse_;
};

class RecorderOnPulse : public testing::Test {
protected:
    // Pumps the window until the recorder has taken `bytes` in all, or the
    // deadline passes; each block message is followed by a TakeBlock, as
    // the dialog does.
    bool RecordUntil(fake::FakeWindow& window, CSoundRecorder& recorder, std::uint32_t bytes,
                     std::chrono::milliseconds deadline) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            if (window.Pump() > 0) recorder.TakeBlock();
            if (recorder.m_capture.m_nWritePos >= bytes) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

TEST_F(RecorderOnPulse, NoDaemonMeansNoDeviceAndNothingLeft) {
    const std::size_t threads = ThreadCount();
    PulsePlatform platform(testing_pulse::AbsentServer());
    COrvaneDlg dialog(platform);
    fake::FakeWindow& window = platform.Open(IDD_ORVANE_DIALOG, dialog);
    {
        CSoundRecorder recorder(platform, &window, 60);
        EXPECT_EQ(recorder.m_bOpened, 0);
        EXPECT_EQ(recorder.m_bAllocated, 1);
        EXPECT_EQ(recorder.m_capture.m_bRecording, 0);
        EXPECT_EQ(recorder.m_capture.m_hWaveIn, nullptr);
    }
    EXPECT_EQ(platform.heap_.LiveBlocks(), 0);
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(RecorderOnPulse, DaemonDyingMidRecordingStopsTheIntakeWithoutHang) {
    testing_pulse::PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    const std::size_t threads = ThreadCount();
    PulsePlatform platform(daemon.Server());
    COrvaneDlg dialog(platform);
    fake::FakeWindow& window = platform.Open(IDD_ORVANE_DIALOG, dialog);
    {
        CSoundRecorder recorder(platform, &window, 60);
        ASSERT_EQ(recorder.m_bOpened, 1);
        ASSERT_EQ(recorder.m_capture.m_bRecording, 1);
        ASSERT_TRUE(RecordUntil(window, recorder, 3 * 8820, 10s)) << "no blocks recorded";

        daemon.Kill();
        // Whatever was on its way arrives; then the intake stands still.
        std::uint32_t before = recorder.m_capture.m_nWritePos;
        while (RecordUntil(window, recorder, before + 1, 1s))
            before = recorder.m_capture.m_nWritePos;
        EXPECT_EQ(recorder.m_capture.m_nWritePos % 8820, 0u) << "a partial block was taken";
        EXPECT_FALSE(RecordUntil(window, recorder, before + 1, 1s));

        const auto began = std::chrono::steady_clock::now();
        recorder.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 5s) << "stop hung";
        EXPECT_EQ(recorder.m_capture.m_hWaveIn, nullptr);
        window.Pump();
    }
    EXPECT_EQ(platform.heap_.LiveBlocks(), 0);
    EXPECT_EQ(ThreadCount(), threads);
}

}  // namespace
