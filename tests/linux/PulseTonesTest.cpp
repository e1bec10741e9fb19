// Tones into a private server's null sink, recorded from its monitor:
// Beep(660, 300) sounds 660 Hz for 300 ms and returns only after it; with
// the clock stopped no stream is open, so the sink suspends; a beep never
// holds its caller much longer than the tone, whatever the server does
// (the times are printed; only a hang fails); after a server restart the
// next beep sounds again.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PipeWireDaemon.h"
#include "PulseDaemon.h"
#include "PulseSignals.h"
#include "platform/linux/PulseTones.h"

namespace {

using namespace std::chrono_literals;
using testing_pulse::MonitorRecorder;
using testing_pulse::PulseDaemon;
using testing_pulse::SoundServer;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRate = 44100;
// Well above the 500 ms a 300 ms beep may take: only a hang fails.
constexpr auto kHang = 2s;

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds deadline) {
    const auto until = Clock::now() + deadline;
    while (!condition()) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Beeps on a thread of its own, so a beep that hangs fails the test
// instead of holding it (release then frees the server that holds it); the
// time it held its caller.
Clock::duration TimedBeep(lnx::PulseTones& tones, unsigned frequency, unsigned milliseconds,
                          bool& returned, const std::function<void()>& release = {}) {
    auto beep = std::async(std::launch::async, [&] {
        const auto began = Clock::now();
        tones.Beep(frequency, milliseconds);
        return Clock::now() - began;
    });
    returned = beep.wait_for(kHang) == std::future_status::ready;
    if (!returned && release) release();
    return beep.get();
}

// Playback streams the server has open ("sink inputs").
int SinkInputs(const SoundServer& server) {
    std::string listing;
    if (!server.Pactl({"list", "short", "sink-inputs"}, &listing)) return -1;
    int lines = 0;
    for (char c : listing) lines += c == '\n' ? 1 : 0;
    return lines;
}

// Waits until the monitor has something, so its timeline has begun.
bool MonitorStarted(MonitorRecorder& recorder) {
    return WaitUntil([&] { return recorder.Size() >= kRate / 10; }, 10s);
}

// How closely the tone on the monitor must match the one played. A
// PipeWire graph that has just started can drop or repeat a period or two
// of its 1024 frames at 48 kHz in the monitor's recording.
struct Match {
    double seconds;
    int periods;
};
constexpr Match kExact{0.005, 2};
constexpr Match kGraphGlitch{0.045, 30};

// Waits until half a second has followed `after` samples, then checks
// that a 660 Hz tone of 300 ms (198 periods) is among them.
void ExpectToneOnMonitor(MonitorRecorder& recorder, std::size_t after, Match match) {
    ASSERT_TRUE(WaitUntil([&] { return recorder.Size() >= after + kRate / 2; }, 10s));
    const std::vector<std::int16_t> samples = recorder.Samples();
    const testing_pulse::Span loud = testing_pulse::LoudSpan(samples, 2000);
    ASSERT_LT(loud.first, samples.size()) << "no tone on the sink";
    const double seconds = static_cast<double>(loud.last - loud.first + 1) / kRate;
    EXPECT_NEAR(seconds, 0.300, match.seconds);
    int periods = 0;
    for (std::size_t i = loud.first + 1; i <= loud.last; ++i)
        periods += samples[i - 1] < 0 && samples[i] >= 0 ? 1 : 0;
    EXPECT_NEAR(periods, 198, match.periods);
}

TEST(ToneSamples, SineOfTheFrequencyForTheLength) {
    const std::vector<std::int16_t> samples = lnx::ToneSamples(660, 300, kRate);
    ASSERT_EQ(samples.size(), 13230u);
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    }
    // 198 periods in 0.3 s; the first begins at sample 0, with no sample before
    // it to cross from.
    EXPECT_EQ(crossings, 197);
    EXPECT_NEAR(testing_pulse::Peak(samples), 16384, 2);
}

// Where no stream can be ready the tone is skipped, not played into
// nothing: no wait for its length.
TEST(PulseTones, WithoutServerOrReadinessToneIsSkipped) {
    struct Case {
        const char* name;
        bool keepReady;
    };
    for (const Case& c : {Case{"never kept ready", false}, Case{"kept ready, no server", true}}) {
        lnx::PulseTones tones(testing_pulse::AbsentServer());
        if (c.keepReady) tones.KeepReady(true);
        bool returned = false;
        const Clock::duration took = TimedBeep(tones, 660, 300, returned);
        std::printf("[ figure   ] Beep(660, 300), %s: %.2f ms\n", c.name, Milliseconds(took));
        EXPECT_TRUE(returned) << c.name;
        EXPECT_LT(took, 300ms) << c.name << ": waited as if the tone had played";
        EXPECT_FALSE(tones.Ready()) << c.name;
    }
}

TEST(PulseTones, BeepSoundsTheToneAndReturnsAfterIt) {
    PulseDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Error();
    lnx::PulseTones tones(daemon.Server());
    tones.KeepReady(true);
    ASSERT_TRUE(WaitUntil([&] { return tones.Ready(); }, 10s)) << "no stream opened";
    MonitorRecorder recorder(daemon.Server(), kRate);
    ASSERT_TRUE(recorder.Recording());
    ASSERT_TRUE(MonitorStarted(recorder));

    const auto began = Clock::now();
    tones.Beep(660, 300);
    const auto returned = Clock::now();
    std::printf("[ figure   ] Beep(660, 300), server well: %.2f ms\n",
                Milliseconds(returned - began));
    EXPECT_GE(returned - began, 300ms) << "Beep returned before its tone could have been played";
    const std::size_t afterReturn = recorder.Size();
    ExpectToneOnMonitor(recorder, afterReturn, kExact);
    // The tone was on the sink by the time Beep returned: its last sample
    // lies in what the monitor had delivered then, give or take one read.
    const std::vector<std::int16_t> samples = recorder.Samples();
    EXPECT_LE(testing_pulse::LoudSpan(samples, 2000).last, afterReturn + 2205);
}

// With the clock stopped (KeepReady(false), or never called) no stream is
// open and a sink that suspends when idle gets to suspend; with the clock
// running the stream is open but corked between tones, so it may too.
TEST(PulseTones, TheSinkSuspendsBetweenTonesAndWithTheClockStopped) {
    struct Case {
        const char* name;
        bool ranTheClock;
        bool stoppedTheClock;
        int streams;
    };
    for (const Case& c :
         {Case{"never kept ready", false, false, 0}, Case{"kept ready, then not", true, true, 0},
          Case{"kept ready, between tones", true, false, 1}}) {
        SCOPED_TRACE(c.name);
        PulseDaemon daemon(true);
        ASSERT_TRUE(daemon.Start()) << daemon.Error();
        lnx::PulseTones tones(daemon.Server());
        if (c.ranTheClock) {
            tones.KeepReady(true);
            ASSERT_TRUE(WaitUntil([&] { return tones.Ready(); }, 10s)) << "no stream opened";
            EXPECT_EQ(SinkInputs(daemon), 1);
            tones.Beep(660, 300);
        }
        if (c.stoppedTheClock) {
            const auto began = Clock::now();
            tones.KeepReady(false);
            std::printf("[ figure   ] KeepReady(false): %.2f ms\n",
                        Milliseconds(Clock::now() - began));
        }
        EXPECT_TRUE(WaitUntil([&] { return SinkInputs(daemon) == c.streams; }, 5s))
            << SinkInputs(daemon) << " playback streams open";
        EXPECT_TRUE(WaitUntil([&] { return daemon.SinkState() == "SUSPENDED"; }, 10s))
            << "the sink stays " << daemon.SinkState();
    }
}

// A beep with the server stopped, with the stream ready before or still
// opening: it returns by the tone's length and 200 ms more (printed).
TEST(PulseTones, BeepWithTheServerStoppedReturns) {
    struct Case {
        const char* name;
        bool readyFirst;
    };
    for (const Case& c : {Case{"stream ready", true}, Case{"stream still opening", false}}) {
        SCOPED_TRACE(c.name);
        PulseDaemon daemon;
        ASSERT_TRUE(daemon.Start()) << daemon.Error();
        lnx::PulseTones tones(daemon.Server());
        if (c.readyFirst) {
            tones.KeepReady(true);
            ASSERT_TRUE(WaitUntil([&] { return tones.Ready(); }, 10s)) << "no stream opened";
            daemon.Pause();
        } else {
            daemon.Pause();
            tones.KeepReady(true);
        }
        bool returned = false;
        const Clock::duration took = TimedBeep(tones, 660, 300, returned, [&] { daemon.Resume(); });
        std::printf("[ figure   ] Beep(660, 300), server stopped, %s: %.2f ms\n", c.name,
                    Milliseconds(took));
        EXPECT_TRUE(returned) << "Beep still held its caller after 2 s";
        const auto began = Clock::now();
        tones.KeepReady(false);
        std::printf("[ figure   ] KeepReady(false), server stopped: %.2f ms\n",
                    Milliseconds(Clock::now() - began));
        daemon.Resume();
    }
}

class TonesAfterRestart : public testing::TestWithParam<bool> {};

// The server dies and a new one starts on the same socket while the clock
// runs: the stream is opened again and the next beep reaches the sink.
TEST_P(TonesAfterRestart, NextBeepSounds) {
    const bool pipeWire = GetParam();
    if (pipeWire && !testing_pulse::PipeWireDaemon::Missing().empty())
        GTEST_SKIP() << "PipeWire is not installed here (missing: "
                     << testing_pulse::PipeWireDaemon::Missing()
                     << "); tools/install-deps.sh installs pipewire, pipewire-pulse and "
                        "wireplumber";
    std::unique_ptr<SoundServer> server;
    if (pipeWire) {
        server = std::make_unique<testing_pulse::PipeWireDaemon>();
    } else {
        server = std::make_unique<PulseDaemon>();
    }
    ASSERT_TRUE(server->Start()) << server->Error();
    lnx::PulseTones tones(server->Server());
    tones.KeepReady(true);
    ASSERT_TRUE(WaitUntil([&] { return tones.Ready(); }, 10s)) << "no stream opened";

    server->Kill();
    EXPECT_TRUE(WaitUntil([&] { return !tones.Ready(); }, 5s)) << "the dead stream still ready";
    ASSERT_TRUE(server->Restart()) << server->Error();
    const auto began = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return tones.Ready(); }, 10s)) << "no stream after the restart";
    std::printf("[ figure   ] %s restarted: stream ready again after %.0f ms\n",
                server->Name().c_str(), Milliseconds(Clock::now() - began));

    MonitorRecorder recorder(server->Server(), kRate);
    ASSERT_TRUE(recorder.Recording());
    ASSERT_TRUE(MonitorStarted(recorder));
    tones.Beep(660, 300);
    // Half a second more than the monitor had when the beep returned: the
    // first tone on a new stream may still be playing then.
    ExpectToneOnMonitor(recorder, recorder.Size(), kGraphGlitch);
}

INSTANTIATE_TEST_SUITE_P(Servers, TonesAfterRestart, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "PipeWire" : "PulseAudio");
                         });

}  // namespace
