// The program's recorder on the PulseAudio wave-in, on the real clock,
// against a private daemon: how long from START (the recorder made) to
// the first captured sample, as the recording's leading silence tells it
// (printed; asserted only within a bound a loaded two-core machine keeps);
// a tone started a known time after START sits at that offset in the
// recording; and what the device held at the end comes back from Stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "PulseDaemon.h"
#include "PulseSignals.h"
#include "app/OrvaneDlg.h"
#include "capture/SoundRecorder.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/PulseWaveIn.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 22050;
constexpr int kLoud = 4000;
// Generous: the figure is printed, and a loaded machine may take longer.
constexpr double kFirstSampleBoundMs = 300;
constexpr double kAlignmentBoundMs = 300;

// The fake platform for everything but capture and its clock.
class PulsePlatform : public fake::FakePlatform {
public:
    explicit PulsePlatform(const std::string& server) : pulse_(server) {}
    plat::WaveIn& waveIn() override { return pulse_; }
    plat::Clock& clock() override { return clock_; }

private:
    lnx::PulseWaveIn pulse_;
    lnx::LinuxClock clock_;
};

// The dialog's window, which the recorders post their blocks to.
struct Session {
    explicit Session(const std::string& server)
        : platform(server), window(platform.Open(IDD_ORVANE_DIALOG, dialog)) {}
    PulsePlatform platform;
    COrvaneDlg dialog{platform};
    fake::FakeWindow& window;
};

class PulseRecordingBounds : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(daemon_.Start()) << daemon_.Error(); }

    // Pumps the window, taking blocks as the dialog does, for `span`.
    static void Record(fake::FakeWindow& window, CSoundRecorder& recorder,
                       std::chrono::milliseconds span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until) {
            if (window.Pump() > 0) recorder.TakeBlock();
            std::this_thread::sleep_for(2ms);
        }
    }
    static std::vector<std::int16_t> Samples(const CSoundRecorder& recorder) {
        const auto* first =
            reinterpret_cast<const std::int16_t*>(recorder.m_capture.m_pSamples.get());
        return std::vector<std::int16_t>(first, first + recorder.m_capture.m_nWritePos / 2);
    }
    // Milliseconds from the recording's start to its first loud sample; -1
    // when none is.
    static double FirstLoudMs(const std::vector<std::int16_t>& samples) {
        const testing_pulse::Span span = testing_pulse::LoudSpan(samples, kLoud);
        return span.first == samples.size() ? -1 : 1000.0 * static_cast<double>(span.first) / kRate;
    }

    // A tone that has played for a second already: a source running before
    // START.
    void PlayBeforeStart() {
        tone_.emplace(daemon_.Server(), 440, 0.5);
        ASSERT_TRUE(tone_->Playing());
        std::this_thread::sleep_for(1s);
    }

    testing_pulse::PulseDaemon daemon_;
    // After the daemon: it ends before the daemon does.
    std::optional<testing_pulse::TonePlayer> tone_;
};

// A tone already playing: the leading silence is START to the first sample.
TEST_F(PulseRecordingBounds, StartToTheFirstSampleOfARunningSource) {
    ASSERT_NO_FATAL_FAILURE(PlayBeforeStart());
    Session session(daemon_.Server());
    PulsePlatform& platform = session.platform;
    fake::FakeWindow& window = session.window;
    for (int run = 0; run < 3; ++run) {
        CSoundRecorder recorder(platform, &window, 60);
        ASSERT_EQ(recorder.m_capture.m_bRecording, 1);
        Record(window, recorder, 1000ms);
        const double first = FirstLoudMs(Samples(recorder));
        std::printf("[ figure   ] START to the first captured sample, run %d: %.1f ms\n", run,
                    first);
        EXPECT_GE(first, 0) << "no tone recorded";
        EXPECT_LE(first, kFirstSampleBoundMs);
        recorder.Stop();
        window.Pump();
    }
}

// A tone begun 1 s after START is 1 s into the recording.
TEST_F(PulseRecordingBounds, AToneSitsWhereTheClockHeardIt) {
    Session session(daemon_.Server());
    PulsePlatform& platform = session.platform;
    fake::FakeWindow& window = session.window;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        CSoundRecorder recorder(platform, &window, 60);
        ASSERT_EQ(recorder.m_capture.m_bRecording, 1);
        Record(window, recorder, 1000ms);
        std::unique_ptr<testing_pulse::TonePlayer> tone;
        tone = std::make_unique<testing_pulse::TonePlayer>(daemon_.Server(), 440, 0.5);
        const double began =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ASSERT_TRUE(tone->Playing());
        Record(window, recorder, 1500ms);
        const double heard = FirstLoudMs(Samples(recorder));
        std::printf("[ figure   ] tone begun %.1f ms after START, %.1f ms into the recording\n",
                    began, heard);
        ASSERT_GE(heard, 0) << "no tone recorded";
        EXPECT_NEAR(heard, began, kAlignmentBoundMs);
        recorder.Stop();
        window.Pump();
        tone.reset();
        std::this_thread::sleep_for(300ms);
    }
}

// Stop hands back the part of a block captured since the last one: the
// recording and its end together reach up to the moment of Stop.
TEST_F(PulseRecordingBounds, StopKeepsTheEnd) {
    ASSERT_NO_FATAL_FAILURE(PlayBeforeStart());
    Session session(daemon_.Server());
    PulsePlatform& platform = session.platform;
    fake::FakeWindow& window = session.window;
    // Stopped at moments within a block.
    for (const auto within : {50ms, 110ms, 170ms}) {
        const auto start = Clock::now();
        CSoundRecorder recorder(platform, &window, 60);
        ASSERT_EQ(recorder.m_capture.m_bRecording, 1);
        Record(window, recorder, 1000ms + within);
        const double stopped =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        recorder.m_capture.m_bRecording = 0;
        recorder.Stop();
        const double recorded = 1000.0 * recorder.m_capture.m_nWritePos / 2 / kRate;
        const double end = 1000.0 * static_cast<double>(recorder.EndSound().size()) / 2 / kRate;
        std::printf(
            "[ figure   ] stopped %.1f ms after START: %.1f ms recorded, %.1f ms kept "
            "at the end, %.1f ms lost\n",
            stopped, recorded, end, stopped - recorded - end);
        EXPECT_EQ(recorder.EndSound().size() % 2, 0u);
        // Loose: the server hands over a fragment at a time.
        EXPECT_NEAR(recorded + end, stopped, kAlignmentBoundMs);
        window.Pump();
    }
}

}  // namespace
