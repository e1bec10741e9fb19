// The program's own recorder on the PulseAudio wave-in: with no daemon it
// ends in its "no device" state, and whatever the server does mid-recording
// (its source suspended, the server stopped, killed) the recorder's Stop,
// which RESET and EXIT run, returns promptly (printed; only a hang fails)
// and frees everything.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "PulseDaemon.h"
#include "ThreadCount.h"
#include "app/OrvaneDlg.h"
#include "capture/SoundRecorder.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/PulseWaveIn.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_threads::ThreadCount;

// The fake platform for everything but capture.
class PulsePlatform : public fake::FakePlatform {
public:
    explicit PulsePlatform(const std::string& server) : pulse_(server) {}
    plat::WaveIn& waveIn() override { return pulse_; }

private:
    lnx::PulseWaveIn pulse_;
};

// Pumps the window until the recorder has taken `bytes` in all, or the
// deadline passes; each block message is followed by a TakeBlock, as the
// dialog does.
bool RecordUntil(fake::FakeWindow& window, CSoundRecorder& recorder, std::uint32_t bytes,
                 std::chrono::milliseconds deadline) {
    const auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
        if (window.Pump() > 0) recorder.TakeBlock();
        if (recorder.m_capture.m_nWritePos >= bytes) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(RecorderOnPulse, NoDaemonMeansNoDeviceAndNothingLeft) {
    PulsePlatform platform(testing_pulse::AbsentServer());
    // With the platform made: its list of inputs keeps a thread for its life.
    const std::size_t threads = ThreadCount();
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
    EXPECT_TRUE(testing_threads::ThreadsBackTo(threads, 5s));
}

enum class Fault { kSuspendSource, kStopServer, kKillServer };

struct FaultCase {
    const char* name;
    Fault fault;
};

class RecorderStop : public testing::TestWithParam<FaultCase> {};

TEST_P(RecorderStop, ReturnsPromptlyAndFreesEverything) {
    const FaultCase& fault = GetParam();
    testing_pulse::PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    PulsePlatform platform(daemon.Server());
    // With the platform made: its list of inputs keeps a thread for its life.
    const std::size_t threads = ThreadCount();
    COrvaneDlg dialog(platform);
    fake::FakeWindow& window = platform.Open(IDD_ORVANE_DIALOG, dialog);
    {
        CSoundRecorder recorder(platform, &window, 60);
        ASSERT_EQ(recorder.m_bOpened, 1);
        ASSERT_EQ(recorder.m_capture.m_bRecording, 1);
        ASSERT_TRUE(RecordUntil(window, recorder, 3 * 8820, 10s)) << "no blocks recorded";

        // Each fault has taken hold when its call returns.
        switch (fault.fault) {
            case Fault::kSuspendSource:
                ASSERT_TRUE(daemon.SuspendSink(true));
                break;
            case Fault::kStopServer:
                daemon.Pause();
                break;
            case Fault::kKillServer:
                daemon.Kill();
                break;
        }
        window.Pump();
        auto stopping = std::async(std::launch::async, [&] {
            const auto began = Clock::now();
            recorder.Stop();
            return Clock::now() - began;
        });
        const bool returned = stopping.wait_for(2s) == std::future_status::ready;
        if (!returned) daemon.Resume();
        const auto took = stopping.get();
        std::printf("[ figure   ] recorder Stop, %s: %.2f ms\n", fault.name,
                    std::chrono::duration<double, std::milli>(took).count());
        EXPECT_TRUE(returned) << "Stop still held the window's thread after 2 s";
        EXPECT_EQ(recorder.m_capture.m_hWaveIn, nullptr);
        window.Pump();
    }
    daemon.Resume();
    EXPECT_EQ(platform.heap_.LiveBlocks(), 0);
    EXPECT_TRUE(testing_threads::ThreadsBackTo(threads, 5s));
}

INSTANTIATE_TEST_SUITE_P(Faults, RecorderStop,
                         testing::Values(FaultCase{"SourceSuspended", Fault::kSuspendSource},
                                         FaultCase{"ServerStopped", Fault::kStopServer},
                                         FaultCase{"ServerKilled", Fault::kKillServer}),
                         [](const testing::TestParamInfo<FaultCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
