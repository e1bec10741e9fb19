// The two alarms and the hot-key scan.
#include "tests/unit/DialogFixture.h"

namespace {

using Alarms = DialogFixture;

// Runs the clock from START through the given number of seconds, a tick per
// second, and returns the beeps heard at each clock text.
std::vector<plat::WString> BeepTexts(DialogFixture& f, COrvaneDlg& dialog, int seconds) {
    std::vector<plat::WString> texts;
    // The bound is inclusive: seconds = 4 gives five ticks and leaves the clock five seconds
    // further on.
    for (int s = 0; s <= seconds; ++s) {
        // Remembers how many events there were, so that only those added by this tick are looked
        // at.
        const std::size_t before = f.tones().Events().size();
        f.Tick();
        const auto& events = f.tones().Events();
        for (std::size_t i = before; i < events.size(); ++i) {
            // Pauses between beeps are skipped. The text is read after the tick, so it is the one
            // the clock showed when the beep came.
            if (events[i].kind == fake::ToneEvent::Beep) texts.push_back(dialog.m_strTime);
        }
        // Advancing after the tick lets the first tick see the moment at which the caller left the
        // clock.
        f.AdvanceSeconds(1);
    }
    return texts;
}

TEST_F(Alarms, FirstRingsOnceAndAgainAnHourLater) {
    Open();
    wnd->Click(IDC_START);
    // Stops at 07:58, so the five ticks run from 07:58 to 08:02 and leave the clock at 483
    // seconds.
    AdvanceSeconds(8 * 60 - 2);
    EXPECT_EQ(BeepTexts(*this, *dlg, 4), std::vector<plat::WString>{u"08:00"});
    // 483 + 3595 = 4078 seconds, an hour and 07:58. The text holds only minutes and seconds, so
    // 08:00 comes round again.
    AdvanceSeconds(3600 - 5);
    EXPECT_EQ(BeepTexts(*this, *dlg, 4), std::vector<plat::WString>{u"08:00"});
    const auto& e = tones().Events();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().frequency, 660u);
    EXPECT_EQ(e.back().ms, 300u);
}

TEST_F(Alarms, SecondRingsTwiceWithAPause) {
    Open();
    wnd->Click(IDC_START);
    // Jumps straight to 10:00 without a tick at 08:00, so the first alarm adds nothing to the
    // three events.
    AdvanceSeconds(10 * 60);
    Tick();
    const auto& e = tones().Events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].kind, fake::ToneEvent::Beep);
    EXPECT_EQ(e[1].kind, fake::ToneEvent::Sleep);
    EXPECT_EQ(e[1].ms, 200u);
    EXPECT_EQ(e[2].kind, fake::ToneEvent::Beep);
    // The 200 ms pause plus two beeps of 300 ms each.
    EXPECT_EQ(tones().BlockedMs(), 800u);
}

TEST_F(Alarms, TextsMustMatchExactly) {
    for (const char16_t* text : {u"8:00", u"08:00 ", u" 08:00", u"08:0", u"68:00"}) {
        // A platform of its own for each text keeps the recorded tones apart. The fixture's setup
        // doesn't reach it, so it needs its own input device.
        fake::FakePlatform p;
        p.waveIn_.SetDevices(1);
        COrvaneDlg dialog(p);
        fake::FakeWindow& window = p.Open(IDD_ORVANE_DIALOG, dialog);
        dialog.m_strRing1Time = text;
        dialog.m_strRing2Time = text;
        window.Click(IDC_START);
        // 485 ticks show 00:00 to 08:04, so 08:00 is passed and any looser comparison would ring.
        for (int s = 0; s < 8 * 60 + 5; ++s) {
            window.Tick();
            p.clock_.Advance(1);
        }
        EXPECT_TRUE(p.tones_.Events().empty())
            << "alarm text '" << std::string(text, text + std::char_traits<char16_t>::length(text))
            << "'";
        // START made a recorder, and the fixture's teardown resets only its own dialog.
        dialog.OnReset();
    }
}

TEST_F(Alarms, BothAlarmsOnTheSameSecondBlockForElevenHundredMs) {
    Open();
    dlg->m_strRing1Time = u"00:03";
    dlg->m_strRing2Time = u"00:03";
    wnd->Click(IDC_START);
    AdvanceSeconds(3);
    Tick();
    const auto& e = tones().Events();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, fake::ToneEvent::Beep);
    EXPECT_EQ(e[1].kind, fake::ToneEvent::Beep);
    EXPECT_EQ(e[2].kind, fake::ToneEvent::Sleep);
    EXPECT_EQ(e[3].kind, fake::ToneEvent::Beep);
    // The first alarm's single 300 ms beep comes first, then the second's 300 + 200 + 300.
    EXPECT_EQ(tones().BlockedMs(), 1100u);
}

TEST_F(Alarms, ZeroRingsAtTheFirstDrawingUpdateOfARun) {
    Open();
    dlg->m_strRing1Time = u"00:00";
    wnd->Click(IDC_START);
    Tick();
    EXPECT_EQ(tones().Events().size(), 1u);
}

TEST_F(Alarms, StoppedClockRingsNothingAndSkippedSecondsStaySilent) {
    Open();
    wnd->Click(IDC_START);
    AdvanceSeconds(7 * 60);
    Tick();
    wnd->Click(IDC_STOPLAP);
    AdvanceSeconds(60);
    Tick();  // 08:00 passes while stopped
    AdvanceSeconds(60);
    // START after a stop resumes from the first start: 420 + 60 + 60 seconds make 09:00, with the
    // stopped time counted in.
    wnd->Click(IDC_START);
    Tick();
    EXPECT_EQ(dlg->m_strTime, u"09:00");
    EXPECT_TRUE(tones().Events().empty());
}

TEST_F(Alarms, TheLatchHoldsBackOnlyTheVeryNextCheck) {
    Open();
    dlg->m_strRing1Time = u"00:01";
    wnd->Click(IDC_START);
    Tick();
    AdvanceSeconds(1);
    Tick();
    EXPECT_EQ(tones().Events().size(), 1u);
    EXPECT_TRUE(dlg->m_bRing1Done);
    // The tick at 00:01 rang and set the latch. At 00:02 the new text matches, but the latch
    // suppresses that ring and is cleared by the same check.
    dlg->m_strRing1Time = u"00:02";  // edited within the second to the next text
    AdvanceSeconds(1);
    Tick();
    EXPECT_EQ(tones().Events().size(), 1u);
    EXPECT_FALSE(dlg->m_bRing1Done);
}

using HotKeys = DialogFixture;

TEST_F(HotKeys, BothCtrlKeysStartTwiceInOneTick) {
    Open();
    keys().Press(plat::kVkLControl);
    keys().Press(plat::kVkRControl);
    // Counted before the tick, so that frames drawn earlier don't matter; each Ctrl key then adds
    // one.
    const int frames = FrameDraws();
    Tick();
    EXPECT_EQ(dlg->m_bRunning, 1);
    EXPECT_EQ(FrameDraws(), frames + 2);
    EXPECT_EQ(waveIn().OpenDevices(), 1);  // the second START found the recorder
}

TEST_F(HotKeys, CtrlAndAltTogetherLeaveTheClockStoppedWithStartsEffectsDone) {
    Open();
    keys().Press(plat::kVkLControl);
    keys().Press(plat::kVkRMenu);
    Tick();
    // Ctrl is handled before Alt within the tick, so START runs and is then stopped. The cleared
    // new-start flag and the recorder remain as its traces.
    EXPECT_EQ(dlg->m_bRunning, 0);
    EXPECT_FALSE(dlg->m_bNewStart);
    EXPECT_NE(dlg->m_pRecorder, nullptr);
    EXPECT_EQ(dlg->m_nLapBytes, 0);
}

TEST_F(HotKeys, AHeldAltFollowsTheWritePosition) {
    Open();
    wnd->Click(IDC_START);
    keys().Press(plat::kVkLMenu);
    for (int block = 1; block <= 3; ++block) {
        ASSERT_TRUE(waveIn().Deliver(std::vector<std::int16_t>(4410, 1)));
        // Lets the window handle the posted block before the tick reads the write position.
        wnd->Pump();
        Tick();
        // 4410 samples of two bytes are 8820 bytes, and each tick with Alt down moves the lap to
        // the new end.
        EXPECT_EQ(dlg->m_nLapBytes, block * 8820);
    }
    keys().Release(plat::kVkLMenu);
    ASSERT_TRUE(waveIn().Deliver(std::vector<std::int16_t>(4410, 1)));
    wnd->Pump();
    Tick();
    // The fourth block is recorded, but with Alt up the lap stays at 26460 bytes.
    EXPECT_EQ(dlg->m_nLapBytes, 3 * 8820);
}

TEST_F(HotKeys, RightArrowRequestsAMarkAndTheLastKeysTextStays) {
    Open();
    keys().Press(plat::kVkLControl);
    // The high bit means down and the low bit is the toggle. As a signed 16-bit value it is
    // negative, so widening it to 32 bits gives FFFFFF81. Right is scanned after Ctrl, so its text
    // replaces Ctrl's.
    keys().SetState(plat::kVkRight, static_cast<std::int16_t>(0xFF81));
    Tick();
    EXPECT_TRUE(dlg->m_bMarkRequest);
    EXPECT_EQ(dlg->m_strKeyCode, u"FFFFFF81\n");
}

TEST_F(HotKeys, TheToggleBitAloneIsNotDown) {
    Open();
    keys().SetState(plat::kVkLControl, 1);
    Tick();
    EXPECT_EQ(dlg->m_bRunning, 0);
    EXPECT_EQ(dlg->m_strKeyCode, u"");
}

TEST_F(HotKeys, DisabledScanChangesNothing) {
    // Set before Open, so that the value is there when the dialog initialises.
    registry().SetDword(u"Software\\VARN2012\\Orvane", u"DisableKeyScan", 1);
    Open();
    keys().Press(plat::kVkLControl);
    keys().Press(plat::kVkRight);
    Tick();
    EXPECT_EQ(dlg->m_bRunning, 0);
    EXPECT_FALSE(dlg->m_bMarkRequest);
    EXPECT_EQ(dlg->m_strKeyCode, u"");
}

}  // namespace
