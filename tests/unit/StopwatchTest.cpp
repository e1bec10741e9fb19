// START, STOP(Lap), RESET and the clock text.
#include <chrono>
#include <thread>

#include "tests/unit/DialogFixture.h"

namespace {

using Stopwatch = DialogFixture;

struct LocalMoment {
    int y, mo, d, h, mi, s;
};
// One jump of the local clock, from the moment of START to the moment of the single tick that
// follows, with the text that tick must give.
struct ClockCase {
    const char* name;
    LocalMoment start;
    LocalMoment now;
    const char16_t* text;
};

// Hours are dropped from the text, so "hour and five" (14:00:00 to 15:05:30, 65 minutes and 30
// seconds) gives 05:30. The cases over midnight, month and year ends hold only if the date takes
// part in the difference: 23:59:00 on 31 May to 00:01:00 on 1 June is 02:00.
TEST_F(Stopwatch, TextIsTheElapsedTimeModuloOneHour) {
    const ClockCase cases[] = {
        {"five minutes five", {2026, 12, 16, 14, 30, 15}, {2026, 12, 16, 14, 35, 20}, u"05:05"},
        {"just under an hour", {2026, 12, 16, 14, 0, 0}, {2026, 12, 16, 14, 59, 59}, u"59:59"},
        {"one hour", {2026, 12, 16, 14, 0, 0}, {2026, 12, 16, 15, 0, 0}, u"00:00"},
        {"hour and five", {2026, 12, 16, 14, 0, 0}, {2026, 12, 16, 15, 5, 30}, u"05:30"},
        {"midnight", {2026, 12, 10, 23, 59, 0}, {2026, 12, 11, 0, 1, 0}, u"02:00"},
        {"month end", {2026, 5, 31, 23, 59, 0}, {2026, 6, 1, 0, 1, 0}, u"02:00"},
        {"year end", {2026, 12, 31, 23, 59, 30}, {2027, 1, 1, 0, 0, 15}, u"00:45"},
        {"first of March", {2026, 3, 1, 0, 0, 5}, {2026, 3, 1, 0, 9, 9}, u"09:04"},
    };
    // Each case has a platform and dialog of its own, so no start time or last drawn second
    // carries over from the case before.
    for (const ClockCase& c : cases) {
        fake::FakePlatform p;
        p.waveIn_.SetDevices(1);
        p.clock_.SetNow(fake::FakeClock::FromLocal(c.start.y, c.start.mo, c.start.d, c.start.h,
                                                   c.start.mi, c.start.s));
        COrvaneDlg dialog(p);
        fake::FakeWindow& window = p.Open(IDD_ORVANE_DIALOG, dialog);
        window.Click(IDC_START);
        p.clock_.SetNow(
            fake::FakeClock::FromLocal(c.now.y, c.now.mo, c.now.d, c.now.h, c.now.mi, c.now.s));
        window.Tick();
        EXPECT_EQ(dialog.m_strTime, c.text) << c.name;
        // Ends the recording that START began while the dialog and its platform still exist.
        dialog.OnReset();
    }
}

// The text is a difference of local times, so moving the offset moves it. After 600 seconds, 20
// minutes back leaves minus 10 minutes, which reads as 50:00 within the hour. Five seconds later
// it is 50:05, and adding a whole hour to the offset leaves the same minutes and seconds.
TEST_F(Stopwatch, ALocalClockChangeShiftsTheText) {
    Open();
    wnd->Click(IDC_START);
    AdvanceSeconds(600);
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"10:00");
    clock().SetUtcOffset(-20 * 60);  // the local clock goes back 20 minutes
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"50:00");
    AdvanceSeconds(5);
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"50:05");
    clock().SetUtcOffset(-20 * 60 + 3600);  // a daylight-saving hour changes nothing
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"50:05");
}

// STOP(Lap) holds the text but keeps the start time. With 180 seconds before it and 120 after, the
// next START shows 05:00, not 03:00 counted on.
TEST_F(Stopwatch, LapFreezesAndALaterStartCountsFromTheFirstStart) {
    Open();
    wnd->Click(IDC_START);
    AdvanceSeconds(180);
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"03:00");
    wnd->Click(IDC_STOPLAP);
    AdvanceSeconds(120);
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"03:00");
    EXPECT_EQ(DigitDraws(u"05:00"), 0);
    wnd->Click(IDC_START);
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"05:00");
    // The seconds value is still 00, the one last drawn, so the digits wait
    // for the next new second.
    EXPECT_EQ(DigitDraws(u"05:00"), 0);
    AdvanceSeconds(1);
    Tick();
    EXPECT_EQ(DigitDraws(u"05:01"), 1);
}

// The tick draws the digits only when the seconds value differs from the one last drawn, so two
// ticks within one second make one draw. From 00:01 to 01:01 the text is new but the seconds are
// 01 both times.
TEST_F(Stopwatch, DigitsAreDrawnOncePerNewSecondsValue) {
    Open();
    wnd->Click(IDC_START);
    Tick();
    Tick();
    EXPECT_EQ(DigitDraws(u"00:00"), 1);
    AdvanceSeconds(1);
    Tick();
    EXPECT_EQ(DigitDraws(u"00:01"), 1);
    // Only the seconds field is compared: a whole minute later draws nothing.
    AdvanceSeconds(60);
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"01:01");
    EXPECT_EQ(DigitDraws(u"01:01"), 0);
}

// RESET leaves the last drawn seconds value at 0. The next run's first tick also has 0 seconds,
// finds nothing new and leaves the zeros RESET drew on the screen.
TEST_F(Stopwatch, AfterResetAtZeroSecondsTheFirstSecondIsNotRedrawn) {
    Open();
    wnd->Click(IDC_START);
    AdvanceSeconds(60);
    Tick();
    ASSERT_EQ(dlg->m_nLastSecond, 0);
    wnd->Click(IDC_RESET);
    EXPECT_EQ(dlg->m_strTime, u"01:00");  // RESET draws "00:00" without assigning it
    // Counted after RESET, so its own draw of the zeros is included and a later difference could
    // come only from the new run.
    const int zeros = DigitDraws(u"00:00");
    // The gap shows that START after RESET takes a new start time: counted from the old one, the
    // text would be 01:07.
    AdvanceSeconds(7);
    wnd->Click(IDC_START);
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"00:00");
    EXPECT_EQ(DigitDraws(u"00:00"), zeros);
    AdvanceSeconds(1);
    Tick();
    EXPECT_EQ(DigitDraws(u"00:01"), 1);
}

// The start converts and only the later ticks fail. The first failing tick changes the last
// seconds value from 0 to -1 and draws; the second finds -1 again and does not.
TEST_F(Stopwatch, AnUnconvertibleMomentShowsInvalidOnce) {
    Open();
    wnd->Click(IDC_START);
    Tick();
    clock().SetLocalConversionFails(true);
    Tick();
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"Invalid DateTime");
    EXPECT_EQ(dlg->m_nLastSecond, -1);
    EXPECT_EQ(DigitDraws(u"Invalid DateTime"), 1);
}

// A start that cannot be converted still leaves a valid span, made of -1 for days, hours, minutes
// and seconds. Subtracting it adds: 10:20:30 plus 1:01:01 is 11:21:31, shown as 21:31.
TEST_F(Stopwatch, AnUnconvertibleStartUsesFourMinusOneParts) {
    SetLocalNow(2026, 12, 16, 10, 20, 30);
    clock().SetLocalConversionFails(true);
    Open();
    wnd->Click(IDC_START);
    EXPECT_EQ(dlg->m_dtStart.m_status, DateTimeStatus::Invalid);
    EXPECT_EQ(dlg->m_spanStart.m_status, DateTimeStatus::Valid);
    clock().SetLocalConversionFails(false);
    Tick();
    // The time of day plus 1:01:01.
    EXPECT_EQ(dlg->m_strTime, u"21:31");
}

// The recorder flag stands for the recorder, level source and capture together, which exist or are
// absent as one.
struct State {
    int running;
    bool newStart;
    bool recorder;
};

void ExpectState(const COrvaneDlg& dialog, const State& state, const char* where) {
    EXPECT_EQ(dialog.m_bRunning, state.running) << where;
    EXPECT_EQ(dialog.m_bNewStart, state.newStart) << where;
    EXPECT_EQ(dialog.m_pRecorder != nullptr, state.recorder) << where;
    EXPECT_EQ(dialog.m_pLevelSource != nullptr, state.recorder) << where;
    EXPECT_EQ(dialog.m_pCapture != nullptr, state.recorder) << where;
}

TEST_F(Stopwatch, Transitions) {
    // Idle and lapped both have running at 0; the new-start flag and the recorder tell them apart.
    const State idle{0, true, false}, running{1, false, true}, lapped{0, false, true};
    Open();
    ExpectState(*dlg, idle, "initial");
    wnd->Click(IDC_STOPLAP);
    ExpectState(*dlg, idle, "idle, STOP");
    const int framesBefore = FrameDraws();
    wnd->Click(IDC_RESET);
    ExpectState(*dlg, idle, "idle, RESET");
    EXPECT_EQ(FrameDraws(), framesBefore);  // no recorder, no frame

    wnd->Click(IDC_START);
    ExpectState(*dlg, running, "idle, START");
    // Kept to show that START neither replaces a live recorder nor moves the start time until a
    // RESET has come between.
    const CSoundRecorder* recorder = dlg->m_pRecorder.get();
    const double start = dlg->m_dtStart.m_dt;

    AdvanceSeconds(3);
    // Values planted by hand, so that the START below can be seen to clear them even though the
    // clock is already running.
    dlg->m_nLapBytes = 99;
    dlg->m_bUpdatePaused = true;
    const int frames = FrameDraws();
    wnd->Click(IDC_START);
    ExpectState(*dlg, running, "running, START");
    EXPECT_EQ(dlg->m_pRecorder.get(), recorder);
    EXPECT_EQ(dlg->m_dtStart.m_dt, start);
    EXPECT_EQ(dlg->m_nLapBytes, 0);
    EXPECT_FALSE(dlg->m_bUpdatePaused);
    EXPECT_EQ(FrameDraws(), frames + 1);

    // 4410 samples of two bytes are 8820 bytes. The capture's position moves on once Pump has
    // handled the block's message, and STOP then takes that position as the lap.
    ASSERT_TRUE(waveIn().Deliver(std::vector<std::int16_t>(4410, 5)));
    wnd->Pump();
    wnd->Click(IDC_STOPLAP);
    ExpectState(*dlg, lapped, "running, STOP");
    EXPECT_EQ(dlg->m_nLapBytes, 8820);
    ASSERT_TRUE(waveIn().Deliver(std::vector<std::int16_t>(4410, 5)));
    wnd->Pump();
    EXPECT_EQ(dlg->m_pCapture->m_nWritePos, 17640u);  // capture goes on while lapped
    // A second STOP changes no state but takes the lap again, now at two blocks: 17640 bytes.
    wnd->Click(IDC_STOPLAP);
    ExpectState(*dlg, lapped, "lapped, STOP");
    EXPECT_EQ(dlg->m_nLapBytes, 17640);

    wnd->Click(IDC_START);
    ExpectState(*dlg, running, "lapped, START");
    EXPECT_EQ(dlg->m_dtStart.m_dt, start);
    EXPECT_EQ(dlg->m_nLapBytes, 0);

    // A planted mark, to show that RESET clears the marks as well as closing the device and
    // freeing its memory.
    dlg->m_marks[7] = 1;
    wnd->Click(IDC_RESET);
    ExpectState(*dlg, idle, "running, RESET");
    EXPECT_EQ(dlg->m_marks[7], 0);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    EXPECT_EQ(heap().LiveBlocks(), 0);

    wnd->Click(IDC_START);
    wnd->Click(IDC_STOPLAP);
    wnd->Click(IDC_RESET);
    ExpectState(*dlg, idle, "lapped, RESET");
}

// The tick lets its timer rest while nothing it reads changes: until a
// message or a key press wakes it when stopped with nothing recorded; while
// the clock runs, until the second turns; while a recording goes on, until
// its watchdog would judge a device gone quiet (a block's message wakes it
// sooner). A held hot key and a lost sound keep it ticking.
TEST_F(Stopwatch, TheTickRestsUntilItHasSomethingToDo) {
    constexpr int kNotResting = 0;
    Open();
    // Gives 0 when the timer is not resting, so one comparison checks both whether it rests and
    // for how long.
    const auto restAfterTick = [this] {
        Tick();
        return wnd->TimerResting() ? wnd->TimerRestMs() : kNotResting;
    };
    EXPECT_EQ(restAfterTick(), plat::kRestUntilWoken) << "idle";
    keys().Press(plat::kVkRight);
    EXPECT_EQ(restAfterTick(), kNotResting) << "a hot key held";
    dlg->m_bKeyScan = false;
    EXPECT_EQ(restAfterTick(), plat::kRestUntilWoken) << "a key held, hot keys off";
    dlg->m_bKeyScan = true;
    keys().Release(plat::kVkRight);
    EXPECT_EQ(restAfterTick(), plat::kRestUntilWoken) << "the key let go";

    // From 300 ms into a second, the next turn is 700 ms away; the 702 expected below puts the
    // tick 2 ms past it.
    clock().SetMillisecondsIntoSecond(300);
    wnd->Click(IDC_START);
    EXPECT_FALSE(wnd->TimerResting()) << "a message wakes it";
    EXPECT_EQ(restAfterTick(), 702) << "running: just past the turn of the second";
    ASSERT_TRUE(waveIn().Deliver(std::vector<std::int16_t>(4410, 5)));
    wnd->Pump();
    // The turn would now be 1002 ms away, but the rest ends at 1000.
    clock().SetMillisecondsIntoSecond(0);
    EXPECT_EQ(restAfterTick(), 1000) << "a second at most";
    // The device counts as lost 1000 ms after its last block. With 400 ms gone, 600 remain, just
    // less than the 602 to the turn of the second.
    clock().AdvanceMilliseconds(400);
    EXPECT_EQ(restAfterTick(), 600) << "until a quiet device would be lost";
    // This moves only the place within the second, not the quiet time: after STOP the watchdog
    // still has its 600 ms left.
    clock().SetMillisecondsIntoSecond(950);
    EXPECT_EQ(restAfterTick(), 52) << "the second turns first";
    wnd->Click(IDC_STOPLAP);
    EXPECT_EQ(restAfterTick(), 600) << "stopped, still recording";
    clock().AdvanceMilliseconds(600);
    EXPECT_EQ(restAfterTick(), kNotResting) << "the sound is lost";
    ASSERT_TRUE(dlg->m_pRecorder->Lost());
    wnd->Click(IDC_RESET);
    // The attempt to open the device again returns on its worker.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The worker runs in real time, so this waits on the steady clock and not the fake one. The
    // ten seconds keep a stuck worker from hanging the test.
    while (!dlg->m_retiredAttempts.empty() && std::chrono::steady_clock::now() < deadline) {
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(restAfterTick(), plat::kRestUntilWoken) << "reset";
}

}  // namespace
