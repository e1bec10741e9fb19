// Initialisation, the tick, data exchange, repaint and system commands of
// the main dialog.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/unit/DialogFixture.h"

int DialogFixture::DigitDraws(const plat::WString& text) const {
    const auto& log = platform.TextLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const fake::TextCall& call) {
        return call.height == 124 && call.text == text;
    }));
}

int DialogFixture::FrameDraws() const {
    const auto& log = platform.TextLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const fake::TextCall& call) {
        return call.height == 8 && call.text == u"0";
    }));
}

namespace {

using DialogInit = DialogFixture;

TEST_F(DialogInit, SetsDefaultsMenuIconsAndTimer) {
    platform.SetString(IDS_ABOUTBOX, u"バージョン情報 Orvane(&A)...");
    Open();
    EXPECT_EQ(dlg->m_nMaxMinutes, 15);
    EXPECT_EQ(dlg->m_strRing1Time, u"08:00");
    EXPECT_EQ(dlg->m_strRing2Time, u"10:00");
    EXPECT_TRUE(dlg->m_bKeyScan);
    EXPECT_EQ(dlg->m_nWaveAmp, 100);
    EXPECT_EQ(dlg->m_bRunning, 0);
    EXPECT_TRUE(dlg->m_bNewStart);
    EXPECT_EQ(dlg->m_nLastSecond, 99);
    EXPECT_EQ(dlg->m_strTime, u"00:00");
    EXPECT_EQ(dlg->m_nTimerID, 1u);
    EXPECT_TRUE(wnd->Shown());
    EXPECT_EQ(dlg->m_pDC, &wnd->OwnSurface());
    EXPECT_EQ(dlg->m_rcClient.right, 642);
    EXPECT_EQ(dlg->m_rcClient.bottom, 352);
    EXPECT_TRUE(dlg->m_penDotRed.HasHandle());

    const auto& menu = wnd->SystemMenu();
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_TRUE(menu[0].separator);
    EXPECT_EQ(menu[1].id, IDM_ABOUTBOX);
    EXPECT_EQ(menu[1].text, u"バージョン情報 Orvane(&A)...");
    // The speaker's display's entry follows it.
    EXPECT_EQ(menu[2], (fake::MenuItem{false, IDM_SPEAKER, kSpeakerMenuText}));
    // Then the chair's message to the speaker.
    EXPECT_EQ(menu[3], (fake::MenuItem{false, IDM_SPEAKERMESSAGE, kSpeakerMessageMenuText}));

    // The first exchange runs before the defaults, so the edits start empty.
    EXPECT_EQ(wnd->ControlText(IDC_RING1), u"");
    EXPECT_EQ(wnd->ControlText(IDC_RING2), u"");
}

TEST_F(DialogInit, NoAboutEntryWithoutItsTextOrASystemMenu) {
    Open();
    // Only the speaker's display's entries, whose texts are the program's own.
    ASSERT_EQ(wnd->SystemMenu().size(), 2u);
    EXPECT_EQ(wnd->SystemMenu()[0].id, IDM_SPEAKER);
    EXPECT_EQ(wnd->SystemMenu()[1].id, IDM_SPEAKERMESSAGE);

    fake::FakePlatform other;
    other.SetString(IDS_ABOUTBOX, u"About");
    other.SetHasSystemMenu(false);
    COrvaneDlg dialog(other);
    fake::FakeWindow& window = other.Open(IDD_ORVANE_DIALOG, dialog);
    EXPECT_TRUE(window.SystemMenu().empty());
}

struct MenuCase {
    const char* name;
    bool hasSystemMenu;
    const char16_t* aboutText;  // string 101; empty when the resource is missing or empty
    bool aboutAdded;
};

// Initialisation on platforms that differ in the system menu and the About
// text: the About entry only where both exist, and never a call the window
// must refuse; in every case both icons and the 100 ms tick.
TEST(DialogInitTable, AboutEntryIconsAndTheTick) {
    const MenuCase cases[] = {
        {"menu and text", true, u"About Orvane...", true},
        {"menu, no text", true, u"", false},
        {"no menu, text", false, u"About Orvane...", false},
        {"no menu, no text", false, u"", false},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake::FakePlatform p;
        p.SetString(IDS_ABOUTBOX, c.aboutText);
        p.SetHasSystemMenu(c.hasSystemMenu);
        COrvaneDlg dialog(p);
        fake::FakeWindow& window = p.Open(IDD_ORVANE_DIALOG, dialog);

        // The About entry comes first, after a separator; other entries
        // may follow it.
        const std::vector<fake::MenuItem>& menu = window.SystemMenu();
        const auto aboutEntries =
            std::count_if(menu.begin(), menu.end(),
                          [](const fake::MenuItem& item) { return item.id == IDM_ABOUTBOX; });
        EXPECT_EQ(aboutEntries, c.aboutAdded ? 1 : 0);
        if (c.aboutAdded) {
            ASSERT_GE(menu.size(), 2u);
            EXPECT_EQ(menu[0], (fake::MenuItem{true, 0, {}}));
            EXPECT_EQ(menu[1], (fake::MenuItem{false, IDM_ABOUTBOX, c.aboutText}));
        }
        if (!c.hasSystemMenu) {
            EXPECT_TRUE(menu.empty());
        }
        // A window without a system menu refuses appends and records them.
        EXPECT_EQ(window.Errors(), std::vector<std::string>{});

        // The big icon, then the small one, both the main icon.
        const auto& icons = window.IconsSet();
        ASSERT_EQ(icons.size(), 2u);
        EXPECT_EQ(icons[0].first.handle, IDR_MAINFRAME);
        EXPECT_TRUE(icons[0].second);
        EXPECT_EQ(icons[1].first.handle, IDR_MAINFRAME);
        EXPECT_FALSE(icons[1].second);
        EXPECT_EQ(window.BigIcon().handle, IDR_MAINFRAME);
        EXPECT_EQ(window.SmallIcon().handle, IDR_MAINFRAME);

        // Timer 1 every 100 ms, its id kept for the tick to compare.
        EXPECT_EQ(window.TimerId(), 1u);
        EXPECT_EQ(window.TimerPeriod(), 100u);
        EXPECT_EQ(dialog.m_nTimerID, 1u);
    }
}

// The record the table above reads is real: an append to a window without a
// system menu shows up in it.
TEST(DialogInitTable, TheFakeRecordsAnAppendItRefuses) {
    fake::FakePlatform p;
    p.SetHasSystemMenu(false);
    COrvaneDlg dialog(p);
    fake::FakeWindow& window = p.Open(IDD_ORVANE_DIALOG, dialog);
    ASSERT_TRUE(window.Errors().empty());
    window.AppendSystemMenuSeparator();
    window.AppendSystemMenuItem(IDM_ABOUTBOX, u"About");
    EXPECT_EQ(window.Errors().size(), 2u);
    EXPECT_TRUE(window.SystemMenu().empty());
}

TEST_F(DialogInit, ATimerThatCannotStartMeansNoTick) {
    platform.SetTimerFails(true);
    Open();
    EXPECT_EQ(dlg->m_nTimerID, 0u);
}

using DialogTick = DialogFixture;

TEST_F(DialogTick, FirstTickPushesTheAlarmTimes) {
    Open();
    Tick();
    EXPECT_EQ(wnd->ControlText(IDC_RING1), u"08:00");
    EXPECT_EQ(wnd->ControlText(IDC_RING2), u"10:00");
    EXPECT_EQ(wnd->ControlText(IDC_LEVEL), u"");
}

TEST_F(DialogTick, AForeignTimerIdDoesNothing) {
    Open();
    keys().Press(plat::kVkLControl);
    wnd->Send(plat::kWmTimer, 7, 0);
    EXPECT_EQ(dlg->m_bRunning, 0);
    EXPECT_EQ(wnd->ControlText(IDC_RING1), u"");
    EXPECT_EQ(dlg->m_strKeyCode, u"");
}

TEST_F(DialogTick, KeysThenClockThenControlsInOneTick) {
    Open();
    keys().Press(plat::kVkLControl);
    AdvanceSeconds(0);
    Tick();
    // The START from the key ran before the clock update of the same tick.
    EXPECT_EQ(dlg->m_bRunning, 1);
    EXPECT_EQ(DigitDraws(u"00:00"), 1);
    EXPECT_EQ(wnd->ControlText(IDC_KEYCODE), u"FFFFFF80\n");
}

TEST_F(DialogTick, ShowsLevelAndTitleOnlyWhileRecording) {
    Open();
    const plat::WString caption = wnd->Title();
    Tick();
    EXPECT_EQ(wnd->Title(), caption);
    wnd->Click(IDC_START);
    std::vector<std::int16_t> block(4410, 0);
    block[10] = 1234;
    ASSERT_TRUE(waveIn().Deliver(block));
    wnd->Pump();
    Tick();
    EXPECT_EQ(dlg->m_strLevel, u"Level 1234");
    EXPECT_EQ(wnd->ControlText(IDC_LEVEL), u"Level 1234");
    EXPECT_EQ(wnd->Title(), u"Orvane V0.02");
    wnd->Click(IDC_RESET);
    wnd->SetTitle(u"Orvane");
    Tick();
    EXPECT_EQ(wnd->Title(), u"Orvane");         // nothing sets it without a recording
    EXPECT_EQ(dlg->m_strLevel, u"Level 1234");  // the last level text stays
}

using DataExchangeTest = DialogFixture;

TEST_F(DataExchangeTest, UnchangedControlsAreNotRewritten) {
    Open();
    Tick();
    const int writes = wnd->SetTextCount(IDC_RING1);
    Tick();
    Tick();
    EXPECT_EQ(wnd->SetTextCount(IDC_RING1), writes);
}

TEST_F(DataExchangeTest, ItsOwnChangeNoticesAreNotHandled) {
    Open();
    Tick();
    // Were the notice of edit 1010 handled mid-exchange, it would read the
    // old text of edit 1011 back into the member before 1011 is written.
    dlg->m_strRing1Time = u"07:00";
    dlg->m_strRing2Time = u"11:00";
    Tick();
    EXPECT_EQ(dlg->m_strRing2Time, u"11:00");
    EXPECT_EQ(wnd->ControlText(IDC_RING2), u"11:00");
}

TEST_F(DataExchangeTest, TypingReadsEveryBoundControlAtOnce) {
    Open();
    Tick();
    dlg->m_strLevel = u"changed";
    wnd->TypeText(IDC_RING1, u"09:30");
    EXPECT_EQ(dlg->m_strRing1Time, u"09:30");
    EXPECT_EQ(dlg->m_strLevel, u"");  // refreshed from its control too
}

TEST_F(DataExchangeTest, PauseKeepsTheControlsWhileMembersChange) {
    Open();
    Tick();
    wnd->Click(plat::kIdCancel);
    EXPECT_TRUE(dlg->m_bUpdatePaused);
    dlg->m_strRing2Time = u"12:00";
    Tick();
    EXPECT_EQ(wnd->ControlText(IDC_RING2), u"10:00");
    wnd->TypeText(IDC_RING1, u"01:00");
    EXPECT_EQ(dlg->m_strRing1Time, u"01:00");  // typing still reaches the member
    EXPECT_EQ(dlg->m_strRing2Time, u"10:00");  // and reads the other box back

    wnd->Click(plat::kIdCancel);  // a second Cancel ends the pause
    EXPECT_FALSE(dlg->m_bUpdatePaused);
    wnd->Click(plat::kIdCancel);
    wnd->Click(IDC_START);  // and so does START
    EXPECT_FALSE(dlg->m_bUpdatePaused);
}

using SystemCommand = DialogFixture;

TEST_F(SystemCommand, AboutIdsAreMaskedTheCloseFollowUpIsNot) {
    struct Case {
        unsigned id;
        bool about;
        bool ends;
    };
    const Case cases[] = {{0x0010, true, false},  {0x0013, true, false},  {0x001F, true, false},
                          {0x0020, false, false}, {0xF061, false, false}, {0xF060, false, true}};
    for (const Case& c : cases) {
        fake::FakePlatform p;
        p.waveIn_.SetDevices(1);
        COrvaneDlg dialog(p);
        fake::FakeWindow& window = p.Open(IDD_ORVANE_DIALOG, dialog);
        window.Send(plat::kWmSysCommand, c.id, 0);
        const auto runs = p.ModalRuns();
        EXPECT_EQ(std::count(runs.begin(), runs.end(), IDD_ABOUTBOX), c.about ? 1 : 0) << c.id;
        const auto defaults = window.DefaultProcessed();
        const bool defaulted =
            std::any_of(defaults.begin(), defaults.end(),
                        [](const plat::Message& m) { return m.id == plat::kWmSysCommand; });
        EXPECT_EQ(defaulted, !c.about) << c.id;
        EXPECT_EQ(window.Ended(), c.ends) << c.id;
        if (c.ends) {
            EXPECT_EQ(window.Result(), plat::kIdOk);
        }
    }
}

TEST_F(SystemCommand, CloseWhileRunningResetsFreesAndEndsWithOk) {
    Open();
    wnd->Click(IDC_START);
    ASSERT_NE(dlg->m_pRecorder, nullptr);
    const int frames = FrameDraws();
    wnd->Send(plat::kWmSysCommand, plat::kScClose, 0);
    EXPECT_EQ(wnd->WarningBeeps(), 1);
    EXPECT_EQ(dlg->m_pRecorder, nullptr);
    EXPECT_EQ(dlg->m_pCapture, nullptr);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    EXPECT_EQ(FrameDraws(), frames + 1);
    EXPECT_GE(DigitDraws(u"00:00"), 1);
    EXPECT_TRUE(wnd->Ended());
    EXPECT_EQ(wnd->Result(), plat::kIdOk);
}

TEST_F(SystemCommand, AWindowDestroyedWithoutResetTakesTheRecorderWithIt) {
    // A modal run can end without EXIT or Close (a quit message, say); the
    // device's callback must then have no window left to post to.
    Open();
    wnd->Click(IDC_START);
    ASSERT_EQ(waveIn().OpenDevices(), 1);
    wnd->Destroy();
    EXPECT_EQ(dlg->m_pRecorder, nullptr);
    EXPECT_EQ(dlg->m_pLevelSource, nullptr);
    EXPECT_EQ(dlg->m_pCapture, nullptr);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    EXPECT_EQ(heap().LiveBlocks(), 0);
    EXPECT_FALSE(waveIn().Deliver(std::vector<std::int16_t>(4410, 1)));
}

TEST_F(SystemCommand, ExitResetsReadsTheControlsAndEnds) {
    Open();
    Tick();
    wnd->Click(IDC_START);
    wnd->SetControlTextSilently(IDC_RING2, u"10:30");
    wnd->Click(plat::kIdOk);
    EXPECT_EQ(dlg->m_pRecorder, nullptr);
    EXPECT_EQ(dlg->m_strRing2Time, u"10:30");
    EXPECT_TRUE(wnd->Ended());
    EXPECT_EQ(wnd->Result(), plat::kIdOk);
    EXPECT_EQ(heap().LiveBlocks(), 0);
}

using Repaint = DialogFixture;

TEST_F(Repaint, MinimisedDrawsOnlyTheIconCentred) {
    Open();
    wnd->SetMinimized(true);
    const int frames = FrameDraws();
    wnd->Send(plat::kWmPaint, 0, 0);
    EXPECT_EQ(wnd->IconErasures(), 1);
    ASSERT_EQ(wnd->PaintIconCalls().size(), 1u);
    EXPECT_EQ(wnd->PaintIconCalls()[0].x, (642 - 32 + 1) / 2);
    EXPECT_EQ(wnd->PaintIconCalls()[0].y, (352 - 32 + 1) / 2);
    EXPECT_EQ(wnd->PaintIconCalls()[0].icon.handle, IDR_MAINFRAME);
    EXPECT_EQ(FrameDraws(), frames);
}

TEST_F(Repaint, DrawsBasePaintFrameBarAndTheCurrentTime) {
    Open();
    wnd->Send(plat::kWmPaint, 0, 0);
    EXPECT_EQ(wnd->BasePaints(), 1);
    EXPECT_EQ(FrameDraws(), 1);
    EXPECT_EQ(DigitDraws(u"00:00"), 1);
    // The empty level bar's track starts black at the chart's left margin.
    EXPECT_EQ(screen().Pixel(21, 182 - 15), plat::Rgb(0, 0, 0));
}

struct ClockStateCase {
    const char* name;
    bool lapped;
};

// Once the clock has run, a repaint shows the time it has reached (frozen
// at the lap after STOP(Lap)), not the "00:00" of the first paint.
TEST_F(Repaint, AfterTheClockHasRunShowsItsTime) {
    const ClockStateCase cases[] = {{"running", false}, {"lapped", true}};
    for (const ClockStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        Tick();
        wnd->Click(IDC_START);
        AdvanceSeconds(65);
        Tick();
        ASSERT_EQ(dlg->m_strTime, u"01:05");
        if (c.lapped) {
            wnd->Click(IDC_STOPLAP);
            AdvanceSeconds(30);
            Tick();
        }
        platform.ClearTextLog();
        wnd->Invalidate();
        wnd->Pump();
        EXPECT_EQ(FrameDraws(), 1);
        EXPECT_EQ(DigitDraws(u"01:05"), 1);
        EXPECT_EQ(DigitDraws(u"00:00"), 0);
        // The digits are the last text drawn, copied to the window.
        const auto& last = platform.TextLog().back();
        EXPECT_EQ(last.height, 124);
        EXPECT_EQ(last.text, u"01:05");
        EXPECT_EQ(last.rect.left, 20);
        EXPECT_EQ(last.rect.top, 6);
        wnd->Click(IDC_RESET);
    }
}

TEST(WindowProcRouting, SoundBlockWithoutARecorderGoesToDefaultOnly) {
    fake::FakePlatform p;
    COrvaneDlg dialog(p);
    fake::FakeWindow& window = p.Open(IDD_ORVANE_DIALOG, dialog);
    window.Send(WM_SOUND_BLOCK, 0, 0);
    const auto defaults = window.DefaultProcessed();
    ASSERT_FALSE(defaults.empty());
    EXPECT_EQ(defaults.back().id, WM_SOUND_BLOCK);
}

}  // namespace
