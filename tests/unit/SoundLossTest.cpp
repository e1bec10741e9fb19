// A recording through a lost device, on the fake: the watchdog judges the
// device by the stamps of its completed blocks, never by the window; a loss
// shows at once (title, one attention request, level 0 and a dark bar),
// the recording goes on with silence aligned with the clock, the device is
// opened again on a worker, and RESET, a full recording and the clock's
// tones behave around it.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "platform/fake/FakeFiles.h"
#include "tests/unit/CaseNames.h"
#include "tests/unit/DialogFixture.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int16_t kTone = 1000;
constexpr std::uint32_t kBlockBytes = 8820;

// What the device does during a stretch of time.
enum class Feed {
    Sound,     // a block every 200 ms
    Quiet,     // no block, though it holds buffers and opens again
    Gone,      // no block, and every open fails
    Reported,  // the backend reports the loss, then as Gone
    Stall,     // blocks every 200 ms while the window neither ticks nor pumps
};

struct Phase {
    int ms;
    Feed feed;
};

class SoundLoss : public DialogFixture {
public:
    // START with the recording's length in minutes.
    void Start(int minutes = 15) {
        Open();
        dlg->m_nMaxMinutes = minutes;
        wnd->Click(IDC_START);
        ASSERT_EQ(dlg->m_pCapture->m_bRecording, 1);
    }

    // Runs the phases in 100 ms steps of both clocks; ticks and pumps as
    // the window does, and lets a reopen attempt's worker finish before
    // the next step so that each run is the same.
    void Run(std::initializer_list<Phase> phases) {
        for (const Phase& phase : phases) {
            waveIn().SetOpenFails(0, phase.feed == Feed::Gone || phase.feed == Feed::Reported);
            if (phase.feed == Feed::Reported) waveIn().ReportLost();
            for (int t = 0; t < phase.ms; t += 100) Step(phase.feed);
            if (phase.feed == Feed::Stall) {
                // The tick may come before the blocks' messages: the
                // device's own stamps must show that it kept delivering.
                Tick();
                wnd->Pump();
            }
        }
    }
    void Step(Feed feed) {
        clock().AdvanceMilliseconds(100);
        elapsedMs += 100;
        if (elapsedMs % 1000 == 0) AdvanceSeconds(1);
        const bool sound = feed == Feed::Sound || feed == Feed::Stall;
        if (sound && elapsedMs % 200 == 0) waveIn().Deliver(std::vector<std::int16_t>(4410, kTone));
        if (feed == Feed::Stall) return;
        wnd->Pump();
        Tick();
        WaitForAttempt();
    }
    void WaitForAttempt() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (dlg->m_pRecorder != nullptr && dlg->m_pRecorder->ReopenPending() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

    int Blocks() const { return static_cast<int>(dlg->m_pCapture->m_nWritePos / kBlockBytes); }
    int Attempts() const { return dlg->m_pRecorder->ReopenAttempts(); }
    // A point inside the level bar's lit end, yellow while the level shows.
    bool BarLit() {
        const int chartTop = dlg->m_nGraphBottom - dlg->m_nMarginBottom - dlg->m_nGraphHeight;
        return screen().Pixel(dlg->m_nMarginLeft + 2, chartTop - 12) == plat::Rgb(255, 255, 0);
    }
    bool Lost() const { return wnd->Title() == kSoundLostTitle; }

    int elapsedMs = 0;
};

struct LossCase {
    const char* name;
    int minutes;
    std::vector<Phase> phases;
    bool lost;        // at the end: title, level 0 and dark bar
    int attention;    // attention requests
    int blocks;       // the recording's length in 200 ms blocks, within one
    int minAttempts;  // reopen attempts
    int maxAttempts;
    bool recording;  // still recording at the end
};

void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

const LossCase kLossCases[] = {
    {"a gap under a second is no loss",
     15,
     {{2000, Feed::Sound}, {800, Feed::Gone}},
     false,
     0,
     10,
     0,
     0,
     true},
    {"no block for a second",
     15,
     {{2000, Feed::Sound}, {1000, Feed::Gone}},
     true,
     1,
     15,
     1,
     1,
     true},
    // No loss, and still the recording begins at START: 2.8 s of silence
    // before the sound.
    {"first block late after opening, within 3 s",
     15,
     {{2800, Feed::Quiet}, {1000, Feed::Sound}},
     false,
     0,
     19,
     0,
     0,
     true},
    {"no first block within 3 s", 15, {{3000, Feed::Gone}}, true, 1, 15, 1, 1, true},
    {"the backend reports the loss",
     15,
     {{1000, Feed::Sound}, {200, Feed::Reported}},
     true,
     1,
     6,
     1,
     1,
     true},
    {"a window stalled 1.5 s while the device delivers",
     15,
     {{1000, Feed::Sound}, {1500, Feed::Stall}, {1000, Feed::Sound}},
     false,
     0,
     -1,
     0,
     0,
     true},
    {"device back after 3 s",
     15,
     {{1000, Feed::Sound}, {3000, Feed::Gone}, {2000, Feed::Sound}},
     false,
     1,
     30,
     3,
     4,
     true},
    {"device never back", 15, {{1000, Feed::Sound}, {10000, Feed::Gone}}, true, 1, 55, 9, 10, true},
    {"device opens but stays quiet",
     15,
     {{1000, Feed::Sound}, {10000, Feed::Quiet}},
     true,
     1,
     55,
     3,
     4,
     true},
    {"full length reached during a loss",
     1,
     {{50000, Feed::Sound}, {15000, Feed::Gone}},
     false,
     1,
     300,
     5,
     10,
     false},
    {"full length with no loss", 1, {{65000, Feed::Sound}}, false, 0, 300, 0, 0, false},
};

class SoundLossTable : public SoundLoss, public ::testing::WithParamInterface<LossCase> {};

TEST_P(SoundLossTable, LevelTitleLengthAndAttempts) {
    const LossCase& c = GetParam();
    Start(c.minutes);
    for (const Phase& phase : c.phases) Run({phase});
    EXPECT_EQ(Lost(), c.lost) << "title";
    if (c.lost) {
        EXPECT_EQ(dlg->m_strLevel, u"Level 0");
        EXPECT_FALSE(BarLit());
    } else if (c.recording) {
        EXPECT_EQ(dlg->m_strLevel, u"Level 1000");
        EXPECT_TRUE(BarLit());
    }
    if (!c.lost) {
        EXPECT_EQ(wnd->Title(), u"Orvane V0.02");
    }
    EXPECT_EQ(wnd->AttentionRequests(), c.attention);
    if (c.blocks >= 0) {
        EXPECT_NEAR(Blocks(), c.blocks, 1);
    }
    EXPECT_GE(Attempts(), c.minAttempts);
    EXPECT_LE(Attempts(), c.maxAttempts);
    EXPECT_EQ(dlg->m_pCapture->m_bRecording, c.recording ? 1 : 0);
    if (!c.recording && c.attention > 0) {
        EXPECT_EQ(waveIn().OpenDevices(), 0) << "full during a loss: the device is closed";
    }
    wnd->Click(IDC_RESET);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundLossTable, ::testing::ValuesIn(kLossCases), NameOfRow{});

TEST_F(SoundLoss, ShowsAtOnceAndAsksForAttentionOnce) {
    Start();
    Run({{1000, Feed::Sound}});
    EXPECT_TRUE(BarLit());
    waveIn().SetOpenFails(0, true);
    waveIn().ReportLost();
    wnd->Pump();  // the backend's message, before any tick
    EXPECT_TRUE(Lost());
    EXPECT_EQ(wnd->AttentionRequests(), 1);
    EXPECT_EQ(dlg->m_strLevel, u"Level 0");
    EXPECT_FALSE(BarLit());
    EXPECT_EQ(wnd->MessageBoxes().size(), 0u) << "nothing opens over the digits";
    Run({{5000, Feed::Gone}});
    EXPECT_EQ(wnd->AttentionRequests(), 1);
    Run({{2000, Feed::Sound}});
    EXPECT_FALSE(Lost());
    EXPECT_TRUE(BarLit());
}

TEST_F(SoundLoss, SilenceSitsWhereTheSoundWasMissing) {
    Start();
    Run({{1000, Feed::Sound}, {3000, Feed::Gone}, {2000, Feed::Sound}});
    const auto* samples = reinterpret_cast<const std::int16_t*>(dlg->m_pCapture->m_pSamples.get());
    const auto at = [&](int ms) { return samples[ms * 22050 / 1000]; };
    EXPECT_EQ(at(500), kTone);
    EXPECT_EQ(at(2500), 0);
    EXPECT_EQ(at(3500), 0);
    EXPECT_EQ(at(5500), kTone);
}

TEST_F(SoundLoss, ALapDuringALossStaysAlignedWithTheClock) {
    Start();
    Run({{1000, Feed::Sound}, {2000, Feed::Gone}});
    wnd->Click(IDC_STOPLAP);
    EXPECT_NEAR(dlg->m_nLapBytes / static_cast<int>(kBlockBytes), 15, 1);
    Run({{2000, Feed::Gone}});
    EXPECT_NEAR(Blocks(), 25, 1) << "the recording goes on after STOP(Lap)";
}

TEST_F(SoundLoss, RecordingGoesOnWhileASaveRuns) {
    platform.SetString(IDS_SAVERECORDING, u"録音を保存(&S)...");
    Start();
    wnd->onSaveDialog = [](fake::FakeWindow&, const fake::SaveDialogCall&) {
        return plat::WString(u"C:\\talks\\talk.wav");
    };
    Run({{1000, Feed::Sound}});
    platform.files_.HoldWritesAfter(1);
    dlg->OnSaveRecording();
    ASSERT_TRUE(dlg->m_saves.Running());
    Run({{3000, Feed::Gone}});
    EXPECT_TRUE(Lost());
    platform.files_.ReleaseWrites();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (dlg->m_saves.Running() && std::chrono::steady_clock::now() < deadline) wnd->Pump();
    EXPECT_FALSE(dlg->m_saves.Running());
    EXPECT_EQ(platform.files_.Contents(u"C:\\talks\\talk.wav").size(), 44u + 5 * kBlockBytes);
    EXPECT_NEAR(Blocks(), 20, 1);
}

TEST_F(SoundLoss, ResetNeverWaitsForAnAttemptAndItsDeviceIsClosed) {
    Start();
    Run({{1000, Feed::Sound}});
    waveIn().HoldOpen(true);
    waveIn().ReportLost();
    wnd->Pump();
    ASSERT_TRUE(dlg->m_pRecorder->ReopenPending());
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (waveIn().OpensInProgress() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(waveIn().OpensInProgress(), 1);
    wnd->Click(IDC_RESET);  // returns with the open still hanging
    EXPECT_EQ(dlg->m_pRecorder, nullptr);
    EXPECT_EQ(wnd->Title(), u"Orvane V0.02");
    EXPECT_EQ(dlg->m_retiredAttempts.size(), 1u);
    Tick();
    EXPECT_FALSE(wnd->TimerResting()) << "the tick looks in on the attempt";
    waveIn().HoldOpen(false);
    while (dlg->m_retiredAttempts.size() != 0 && std::chrono::steady_clock::now() < deadline) {
        Tick();
        std::this_thread::yield();
    }
    EXPECT_EQ(dlg->m_retiredAttempts.size(), 0u);
    EXPECT_TRUE(wnd->TimerResting()) << "nothing left to look in on";
    EXPECT_EQ(waveIn().OpenDevices(), 0) << "the late open was closed";
    const auto calls = waveIn().Calls();
    EXPECT_EQ(calls.back(), "close");
}

TEST_F(SoundLoss, TheDialogsEndJoinsAnAttemptStillOpening) {
    Start();
    Run({{1000, Feed::Sound}});
    waveIn().HoldOpen(true);
    waveIn().ReportLost();
    wnd->Pump();
    wnd->Click(plat::kIdOk);  // EXIT
    EXPECT_TRUE(wnd->Ended());
    std::thread release([this] {
        std::this_thread::sleep_for(50ms);
        waveIn().HoldOpen(false);
    });
    dlg.reset();
    release.join();
    EXPECT_EQ(waveIn().OpenDevices(), 0);
}

TEST_F(SoundLoss, TonesAreKeptReadyWhileTheClockRuns) {
    Open();
    wnd->Click(IDC_START);
    wnd->Click(IDC_STOPLAP);
    wnd->Click(IDC_STOPLAP);
    wnd->Click(IDC_START);
    wnd->Click(IDC_RESET);
    wnd->Click(IDC_RESET);
    EXPECT_EQ(tones().ReadyCalls(), (std::vector<bool>{true, false, true, false}));
    wnd->Click(IDC_START);
    wnd->Click(plat::kIdOk);  // EXIT
    EXPECT_EQ(tones().ReadyCalls(), (std::vector<bool>{true, false, true, false, true, false}));
}

}  // namespace

namespace {

// A window that takes no block for 1.5 s, with the device delivering all
// along: the queued buffers hold it all, and the blocks come out in order.
TEST_F(SoundLoss, AConsumerStalledForOneAndAHalfSecondsLosesNoSample) {
    Start();
    Run({{1000, Feed::Sound}});
    for (std::int16_t n = 1; n <= 7; ++n) {
        clock().AdvanceMilliseconds(200);
        ASSERT_TRUE(waveIn().Deliver(std::vector<std::int16_t>(4410, n))) << "block " << n;
    }
    clock().AdvanceMilliseconds(100);
    Tick();
    wnd->Pump();
    EXPECT_FALSE(Lost());
    ASSERT_EQ(Blocks(), 12);
    const auto* samples = reinterpret_cast<const std::int16_t*>(dlg->m_pCapture->m_pSamples.get());
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(samples[(4 + n) * 4410], n);
}

}  // namespace
