// The speaker's display on the fake: its text and colour against the alarm
// times, counting up and down, through START, STOP(Lap) and RESET; its
// redraws; its menu; the choice of its screen and its memory.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/OrvaneDlg.h"
#include "app/StoredSettings.h"
#include "platform/fake/FakePlatform.h"
#include "tests/unit/SpeakerRig.h"
#include "view/SpeakerFace.h"

namespace {

constexpr plat::Color kGreen = plat::Rgb(30, 120, 0);
constexpr plat::Color kAmber = plat::Rgb(230, 140, 0);
constexpr plat::Color kRed = plat::Rgb(210, 0, 0);

struct FaceCase {
    const char* name;
    const char16_t* ring1;
    const char16_t* ring2;
    std::int64_t elapsed;  // seconds from START to the tick
    const char16_t* up;    // counting up: the main display's text
    const char16_t* down;  // counting down
    plat::Color color;
};

const FaceCase kFaces[] = {
    {"at start", u"08:00", u"10:00", 0, u"00:00", u"10:00", kGreen},
    {"before the first", u"08:00", u"10:00", 479, u"07:59", u"02:01", kGreen},
    {"at the first", u"08:00", u"10:00", 480, u"08:00", u"02:00", kAmber},
    {"after the first", u"08:00", u"10:00", 481, u"08:01", u"01:59", kAmber},
    {"before the second", u"08:00", u"10:00", 599, u"09:59", u"00:01", kAmber},
    {"at the second", u"08:00", u"10:00", 600, u"10:00", u"+00:00", kRed},
    {"after the second", u"08:00", u"10:00", 601, u"10:01", u"+00:01", kRed},
    {"over the hour", u"08:00", u"10:00", 3665, u"01:05", u"+51:05", kRed},
    {"two hours over", u"08:00", u"10:00", 7800, u"10:00", u"+120:00", kRed},
    {"alarms late in the hour", u"59:58", u"59:59", 3599, u"59:59", u"+00:00", kRed},
    {"first not a time stays green", u"8:00", u"10:00", 500, u"08:20", u"01:40", kGreen},
    {"second not a time counts up", u"08:00", u"ten", 700, u"11:40", u"11:40", kAmber},
    {"seconds past 59 is no time", u"08:00", u"09:60", 650, u"10:50", u"10:50", kAmber},
    {"empty alarms", u"", u"", 650, u"10:50", u"10:50", kGreen},
};

// One table for both ways of counting: the speaker's text is the main
// display's counting up, the time left or over counting down, and its
// colour follows the alarm times as times, whichever seconds were drawn
// (a single tick jumps straight to the elapsed time).
TEST(SpeakerDisplay, TextAndColourFollowTheAlarmTimes) {
    for (const bool countDown : {false, true}) {
        for (const FaceCase& c : kFaces) {
            SCOPED_TRACE(std::string(c.name) + (countDown ? " counting down" : " counting up"));
            fake::FakePlatform p;
            SpeakerRig rig(p);
            rig.SetAlarms(c.ring1, c.ring2);
            rig.ChooseSpeakerEntry();
            ASSERT_NE(rig.speaker(), nullptr);
            if (countDown) rig.speaker()->Choose(IDM_SPEAKER_COUNT_DOWN);

            rig.wnd->Click(IDC_START);
            p.clock_.Advance(c.elapsed);
            rig.wnd->Tick();

            const fake::TextCall* shown = rig.Shown();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->text, countDown ? c.down : c.up);
            EXPECT_EQ(shown->textColor, c.color);
            EXPECT_EQ(shown->face, u"Arial");
            EXPECT_EQ(shown->weight, 700);
            if (!countDown) {
                EXPECT_EQ(shown->text, rig.dlg->m_strTime) << "the main display's";
            }
        }
    }
}

TEST(SpeakerDisplay, StopFreezesItAndResetBringsBackGreenZero) {
    fake::FakePlatform p;
    SpeakerRig rig(p);
    rig.ChooseSpeakerEntry();
    rig.wnd->Click(IDC_START);
    p.clock_.Advance(601);
    rig.wnd->Tick();
    rig.wnd->Click(IDC_STOPLAP);
    p.clock_.Advance(30);
    rig.wnd->Tick();
    EXPECT_EQ(rig.Shown()->text, u"10:01");
    EXPECT_EQ(rig.Shown()->textColor, kRed);

    // A later START shows the time since the first start.
    rig.wnd->Click(IDC_START);
    rig.wnd->Tick();
    EXPECT_EQ(rig.Shown()->text, u"10:31");

    rig.wnd->Click(IDC_RESET);
    EXPECT_EQ(rig.Shown()->text, u"00:00");
    EXPECT_EQ(rig.Shown()->textColor, kGreen);
    p.clock_.Advance(5);
    rig.wnd->Tick();
    EXPECT_EQ(rig.Shown()->text, u"00:00") << "stopped by RESET";
}

// The ticks come ten times a second; the window is painted once per change.
TEST(SpeakerDisplay, RedrawsOnlyWhenTextOrColourChanges) {
    fake::FakePlatform p;
    SpeakerRig rig(p);
    rig.ChooseSpeakerEntry();
    fake::FakeTopWindow& speaker = *rig.speaker();
    EXPECT_TRUE(speaker.Paint()) << "the first paint";
    for (int i = 0; i < 5; ++i) rig.wnd->Tick();
    EXPECT_FALSE(speaker.Invalid()) << "nothing changed while stopped";

    rig.wnd->Click(IDC_START);
    rig.wnd->Tick();
    EXPECT_FALSE(speaker.Invalid()) << "still 00:00";
    p.clock_.Advance(1);
    rig.wnd->Tick();
    EXPECT_TRUE(speaker.Paint());
    rig.wnd->Tick();
    rig.wnd->Tick();
    EXPECT_FALSE(speaker.Invalid());
    EXPECT_EQ(p.TopWindowsCreated(), 1);
}

// A new second draws only around the digits that changed when the window
// keeps what it showed; anything else draws the whole window. A mark in the
// window's corner, far from the digits, tells which.
struct RedrawCase {
    const char* name;
    const char16_t* ring1;  // "00:01" turns amber at the next second
    bool keeps;             // the window keeps its pixels
    bool moved;             // moved to another place, same size
    bool whole;
};

const RedrawCase kRedraws[] = {
    {"a new second", u"08:00", true, false, false},
    {"a new second in a moved window", u"08:00", true, true, false},
    {"a new colour", u"00:01", true, false, true},
    {"a window that loses its pixels", u"08:00", false, false, true},
};

TEST(SpeakerDisplay, ANewSecondRedrawsOnlyItsDigitsInAWindowThatKeepsItsPixels) {
    constexpr plat::Color kMark = plat::Rgb(1, 2, 3);
    for (const RedrawCase& c : kRedraws) {
        SCOPED_TRACE(c.name);
        fake::FakePlatform p;
        SpeakerRig rig(p);
        rig.SetAlarms(c.ring1, u"10:00");
        rig.ChooseSpeakerEntry();
        fake::FakeTopWindow& speaker = *rig.speaker();
        speaker.SetKeepsPaintedPixels(c.keeps);
        ASSERT_TRUE(speaker.Paint());
        const plat::Color background = speaker.Screen().Pixel(0, 0);
        ASSERT_NE(background, kMark);
        speaker.Screen().SetPixel(0, 0, kMark);
        if (c.moved) {
            plat::Rect place = speaker.Placement();
            place.left += 10;
            place.right += 10;
            speaker.MoveTo(place);
        }

        rig.wnd->Click(IDC_START);
        p.clock_.Advance(1);
        rig.wnd->Tick();
        ASSERT_TRUE(speaker.Paint());
        EXPECT_EQ(speaker.Screen().Pixel(0, 0), c.whole ? background : kMark);
        const fake::TextCall& shown = speaker.Screen().TextCalls().back();
        EXPECT_EQ(shown.text, u"00:01");
        // The text's part copied to the window: all of it, or a box
        // around the last digit.
        const plat::Rect place = speaker.Placement();
        const int copiedArea =
            (shown.rect.right - shown.rect.left) * (shown.rect.bottom - shown.rect.top);
        const int windowArea = (place.right - place.left) * (place.bottom - place.top);
        if (c.whole) {
            EXPECT_EQ(copiedArea, windowArea);
        } else {
            EXPECT_GT(copiedArea, 0);
            EXPECT_LT(copiedArea, windowArea / 4);
        }
    }
}

// From the second alarm the digits flash for ten seconds, lit in the first
// half of each second and dark in the second, then stay red; never with
// flashing off, with a second alarm that is no time, or with the clock
// stopped.
struct FlashCase {
    const char* name;
    const char16_t* ring2;
    bool flash;
    bool running;        // false: STOP(Lap) before the moment
    std::int64_t after;  // seconds after START
    int intoSecond;      // milliseconds into that second
    bool lit;
};

const FlashCase kFlashes[] = {
    {"before the second alarm", u"10:00", true, true, 599, 700, true},
    {"at the second alarm", u"10:00", true, true, 600, 0, true},
    {"lit half's last moment", u"10:00", true, true, 600, 499, true},
    {"dark half", u"10:00", true, true, 600, 500, false},
    {"dark half's end", u"10:00", true, true, 604, 999, false},
    {"last flashing second, dark", u"10:00", true, true, 609, 600, false},
    {"after ten seconds", u"10:00", true, true, 610, 600, true},
    {"long after", u"10:00", true, true, 3000, 700, true},
    {"flashing off", u"10:00", false, true, 602, 700, true},
    {"second alarm no time", u"ten", true, true, 602, 700, true},
    {"clock stopped in the flash", u"10:00", true, false, 602, 700, true},
};

TEST(SpeakerDisplay, DigitsFlashForTenSecondsFromTheSecondAlarm) {
    for (const FlashCase& c : kFlashes) {
        SCOPED_TRACE(c.name);
        fake::FakePlatform p;
        if (!c.flash) p.registry_.SetDword(kSettingsKey, u"SpeakerFlash", 0);
        SpeakerRig rig(p);
        rig.SetAlarms(u"08:00", c.ring2);
        rig.ChooseSpeakerEntry();
        ASSERT_NE(rig.speaker(), nullptr);
        rig.wnd->Click(IDC_START);
        p.clock_.Advance(c.after);
        rig.wnd->Tick();
        if (!c.running) rig.wnd->Click(IDC_STOPLAP);
        p.clock_.SetMillisecondsIntoSecond(c.intoSecond);
        rig.wnd->Tick();

        rig.speaker()->Invalidate();
        const std::size_t before = rig.speaker()->Screen().TextCalls().size();
        ASSERT_TRUE(rig.speaker()->Paint());
        const auto& texts = rig.speaker()->Screen().TextCalls();
        EXPECT_EQ(texts.size() > before, c.lit) << "digits drawn";
        EXPECT_EQ(rig.dlg->m_speaker.Face().lit, c.lit);
        if (c.lit && c.ring2 == std::u16string_view(u"10:00") && c.after >= 600) {
            EXPECT_EQ(texts.back().textColor, kRed);
        }
    }
}

// The tick wakes in the middle of each flashing second as well as at its
// turn, only while the speaker's window is open, and only then.
TEST(SpeakerDisplay, FlashingWakesTheTickTwiceASecondOnlyWhileItFlashes) {
    struct WakeCase {
        const char* name;
        std::int64_t after;
        int intoSecond;
        bool open;
        int rest;  // the tick's rest afterwards
    };
    const WakeCase cases[] = {
        {"before", 599, 100, true, 902},
        {"flashing, lit half", 603, 100, true, 402},
        {"flashing, dark half", 603, 600, true, 402},
        {"after", 610, 100, true, 902},
        {"flashing, window closed", 603, 100, false, 902},
    };
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake::FakePlatform p;
        SpeakerRig rig(p);
        rig.SetAlarms(u"08:00", u"10:00");
        if (c.open) rig.ChooseSpeakerEntry();
        rig.wnd->Click(IDC_START);
        ASSERT_TRUE(p.waveIn_.Deliver(std::vector<std::int16_t>(4410, 5)));
        rig.wnd->Pump();
        p.clock_.Advance(c.after);
        p.clock_.SetMillisecondsIntoSecond(c.intoSecond);
        rig.wnd->Tick();
        ASSERT_TRUE(rig.wnd->TimerResting());
        EXPECT_EQ(rig.wnd->TimerRestMs(), c.rest);
    }
}

// Through a whole flash, ticking as the tick asks to be woken: two paints a
// second during the ten seconds, one a second before and after.
TEST(SpeakerDisplay, FlashingPaintsTwiceASecondAndOnlyThen) {
    fake::FakePlatform p;
    SpeakerRig rig(p);
    rig.SetAlarms(u"08:00", u"10:00");
    rig.ChooseSpeakerEntry();
    fake::FakeTopWindow& speaker = *rig.speaker();
    rig.wnd->Click(IDC_START);
    p.clock_.Advance(589);
    rig.wnd->Tick();
    speaker.Paint();
    const auto paintsOver = [&](int seconds) {
        const int before = speaker.Paints();
        for (int s = 0; s < seconds; ++s) {
            p.clock_.Advance(1);
            for (const int ms : {2, 502}) {
                p.clock_.SetMillisecondsIntoSecond(ms);
                rig.wnd->Tick();
                speaker.Paint();
            }
        }
        return speaker.Paints() - before;
    };
    EXPECT_EQ(paintsOver(10), 10) << "590 to 599";
    EXPECT_EQ(paintsOver(10), 20) << "600 to 609, flashing";
    EXPECT_EQ(paintsOver(10), 10) << "610 to 619";
}

TEST(SpeakerDisplay, CountingDownIsOfferedOnlyForATimeAndSaysWhyNot) {
    fake::FakePlatform p;
    SpeakerRig rig(p);
    rig.SetAlarms(u"08:00", u"zehn");
    rig.ChooseSpeakerEntry();
    fake::FakeTopWindow& speaker = *rig.speaker();
    const plat::MenuEntry* down = speaker.Entry(IDM_SPEAKER_COUNT_DOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_FALSE(down->enabled);
    EXPECT_EQ(down->text, kCountDownUnavailableText);
    EXPECT_FALSE(speaker.Choose(IDM_SPEAKER_COUNT_DOWN));

    rig.SetAlarms(u"08:00", u"10:00");
    rig.wnd->Tick();
    down = speaker.Entry(IDM_SPEAKER_COUNT_DOWN);
    EXPECT_TRUE(down->enabled);
    EXPECT_EQ(down->text, kCountDownText);
    EXPECT_TRUE(speaker.Choose(IDM_SPEAKER_COUNT_DOWN));
    EXPECT_EQ(rig.Shown()->text, u"10:00");
    EXPECT_TRUE(speaker.Entry(IDM_SPEAKER_COUNT_DOWN)->checked);

    // The alarm turns into no time while counting down: it counts up.
    rig.SetAlarms(u"08:00", u"");
    rig.wnd->Tick();
    EXPECT_EQ(rig.Shown()->text, u"00:00");
    EXPECT_FALSE(speaker.Entry(IDM_SPEAKER_COUNT_DOWN)->checked);
}

TEST(SpeakerDisplay, ClosingItNeitherEndsTheProgramNorTouchesTheRecording) {
    fake::FakePlatform p;
    SpeakerRig rig(p);
    rig.ChooseSpeakerEntry();
    rig.wnd->Click(IDC_START);
    p.clock_.Advance(3);
    rig.wnd->Tick();
    rig.speaker()->CloseButton();
    EXPECT_EQ(p.TopWindow(), nullptr);
    EXPECT_FALSE(rig.wnd->Ended());
    EXPECT_NE(rig.dlg->m_pRecorder, nullptr);
    EXPECT_EQ(rig.dlg->m_bRunning, 1);

    // The menu entry opens it again, and a second choice closes it.
    rig.ChooseSpeakerEntry();
    ASSERT_NE(p.TopWindow(), nullptr);
    EXPECT_EQ(rig.Shown()->text, u"00:03");
    rig.ChooseSpeakerEntry();
    EXPECT_EQ(p.TopWindow(), nullptr);
    EXPECT_EQ(rig.dlg->m_bRunning, 1);
}

const std::vector<plat::Screen> kTwoScreens = {
    {u"LEFT", plat::Rect{0, 0, 1920, 1080}},
    {u"RIGHT", plat::Rect{1920, 0, 3200, 1024}},
};

struct ScreenCase {
    const char* name;
    const char16_t* remembered;
    plat::Rect rememberedRect;
    const char16_t* chosen;
    plat::Rect placed;  // a normal window's client area there
};

const ScreenCase kScreens[] = {
    {"the remembered screen", u"RIGHT", {2000, 100, 2600, 500}, u"RIGHT", {2000, 100, 2600, 500}},
    {"by name though the place is elsewhere",
     u"RIGHT",
     {100, 100, 700, 500},
     u"RIGHT",
     {2240, 256, 2880, 768}},
    {"gone: the one holding the place",
     u"PROJECTOR",
     {2000, 100, 2600, 500},
     u"RIGHT",
     {2000, 100, 2600, 500}},
    {"gone, place nowhere: the first",
     u"PROJECTOR",
     {5000, 0, 5600, 400},
     u"LEFT",
     {480, 270, 1440, 810}},
    {"nothing remembered", u"", {0, 0, 0, 0}, u"LEFT", {480, 270, 1440, 810}},
    {"too small a window", u"LEFT", {10, 10, 20, 20}, u"LEFT", {480, 270, 1440, 810}},
};

TEST(SpeakerScreen, IsChosenFromTheScreensThereAndTheMemory) {
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.name);
        const plat::Screen* screen = ChooseScreen(kTwoScreens, c.remembered, c.rememberedRect);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->name, c.chosen);
        const plat::Rect placed = PlaceOnScreen(*screen, c.rememberedRect);
        EXPECT_EQ(placed.left, c.placed.left);
        EXPECT_EQ(placed.top, c.placed.top);
        EXPECT_EQ(placed.right, c.placed.right);
        EXPECT_EQ(placed.bottom, c.placed.bottom);
    }
    EXPECT_EQ(ChooseScreen({}, u"LEFT", plat::Rect{0, 0, 10, 10}), nullptr);
}

void ExpectRect(const plat::Rect& r, const plat::Rect& expected) {
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right);
    EXPECT_EQ(r.bottom, expected.bottom);
}

// Full screen covers the screen the window is on; it is remembered with
// that screen, and the next start opens it there as it was.
TEST(SpeakerScreen, FullScreenIsTheScreensGeometryAndIsReopenedAsItWas) {
    fake::FakePlatform p;
    p.screens = kTwoScreens;
    p.registry_.SetDword(kSettingsKey, u"MaxTimeLength", 30);
    p.registry_.SetString(kSettingsKey, u"Ring1Time", u"07:30");
    {
        SpeakerRig rig(p);
        rig.ChooseSpeakerEntry();
        fake::FakeTopWindow& speaker = *rig.speaker();
        EXPECT_FALSE(speaker.FullScreen());
        speaker.MoveTo(plat::Rect{2100, 200, 2500, 500});
        speaker.Press(plat::kVkF11);
        EXPECT_TRUE(speaker.FullScreen());
        ExpectRect(speaker.Placement(), kTwoScreens[1].geometry);
        speaker.Press(plat::kVkEscape);
        EXPECT_FALSE(speaker.FullScreen());
        ExpectRect(speaker.Placement(), plat::Rect{2100, 200, 2500, 500});
        speaker.DoubleClick();
        EXPECT_TRUE(speaker.FullScreen());
        EXPECT_TRUE(speaker.Entry(IDM_SPEAKER_FULL_SCREEN)->checked);
        rig.wnd->Click(plat::kIdOk);  // EXIT
        rig.wnd->Destroy();
        EXPECT_EQ(p.TopWindow(), nullptr);
    }
    {
        SpeakerRig rig(p);
        ASSERT_NE(p.TopWindow(), nullptr) << "it was open at the end";
        EXPECT_TRUE(p.TopWindow()->FullScreen());
        ExpectRect(p.TopWindow()->Placement(), kTwoScreens[1].geometry);
        p.TopWindow()->Press(plat::kVkF11);
        ExpectRect(p.TopWindow()->Placement(), plat::Rect{2100, 200, 2500, 500});
        p.TopWindow()->CloseButton();
        rig.wnd->Destroy();
    }
    {
        // Closed by the user: it stays closed. Its screen unplugged, it
        // opens where it was last, on the screen holding that place.
        p.screens = {kTwoScreens[0]};
        SpeakerRig rig(p);
        EXPECT_EQ(p.TopWindow(), nullptr);
        rig.ChooseSpeakerEntry();
        ASSERT_NE(p.TopWindow(), nullptr);
        ExpectRect(p.TopWindow()->Placement(), plat::Rect{480, 270, 1440, 810});
        // The settings beside the memory are read as before, and untouched.
        EXPECT_EQ(rig.dlg->m_nMaxMinutes, 30);
        EXPECT_EQ(rig.dlg->m_strRing1Time, u"07:30");
        EXPECT_EQ(rig.dlg->m_strRing2Time, u"10:00");
    }
    EXPECT_GT(p.registry_.WriteCalls(), 0);
    auto key = p.registry_.OpenCurrentUserKey(kSettingsKey);
    std::uint8_t bytes[32] = {};
    std::uint32_t size = sizeof bytes;
    EXPECT_FALSE(key->QueryValue(u"Ring2Time", bytes, size)) << "a default is never written";
    size = sizeof bytes;
    ASSERT_TRUE(key->QueryValue(u"MaxTimeLength", bytes, size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(bytes[0], 30);
}

// Where a compositor places framed windows, their position is neither
// chosen nor known: the framed size and the screen are remembered, the
// position is not written, and full screen leaves to the framed size.
TEST(SpeakerScreen, UnderACompositorOnlyTheSizeAndTheScreenAreKept) {
    fake::FakePlatform p;
    p.screens = kTwoScreens;
    p.SetTopWindowsChooseTheirPlace(false);
    {
        SpeakerRig rig(p);
        rig.ChooseSpeakerEntry();
        fake::FakeTopWindow& speaker = *rig.speaker();
        speaker.MoveTo(plat::Rect{0, 0, 500, 320});
        speaker.Press(plat::kVkF11);
        EXPECT_TRUE(speaker.FullScreen());
        speaker.Press(plat::kVkEscape);
        EXPECT_FALSE(speaker.FullScreen());
        ExpectRect(speaker.Placement(), plat::Rect{0, 0, 500, 320});
        speaker.Press(plat::kVkF11);
        rig.wnd->Click(plat::kIdOk);  // EXIT, full screen
        rig.wnd->Destroy();
    }
    auto key = p.registry_.OpenCurrentUserKey(kSettingsKey);
    ASSERT_NE(key, nullptr);
    const auto number = [&](const char16_t* name, std::uint32_t& value) {
        std::uint32_t size = sizeof value;
        return key->QueryValue(name, reinterpret_cast<std::uint8_t*>(&value), size);
    };
    std::uint32_t value = 0;
    ASSERT_TRUE(number(u"SpeakerWidth", value));
    EXPECT_EQ(value, 500u) << "the full screen's size was kept as the framed one";
    ASSERT_TRUE(number(u"SpeakerHeight", value));
    EXPECT_EQ(value, 320u);
    EXPECT_FALSE(number(u"SpeakerLeft", value)) << "a place the compositor chose was written";
    EXPECT_FALSE(number(u"SpeakerTop", value));
    {
        SpeakerRig rig(p);
        ASSERT_NE(p.TopWindow(), nullptr);
        EXPECT_TRUE(p.TopWindow()->FullScreen());
        p.TopWindow()->Press(plat::kVkF11);
        const plat::Rect r = p.TopWindow()->Placement();
        EXPECT_EQ(r.right - r.left, 500);
        EXPECT_EQ(r.bottom - r.top, 320);
        rig.wnd->Destroy();
    }
}

TEST(SpeakerScreen, MemoryReadsBackWhatWasWrittenAndIgnoresNonsense) {
    fake::FakeRegistry registry;
    SpeakerMemory written;
    written.open = true;
    written.fullScreen = true;
    written.countDown = true;
    written.screen = u"HDMI-1";
    written.rect = plat::Rect{-1280, 20, -80, 700};
    ASSERT_TRUE(registry.WriteCurrentUserValues(kSettingsKey, SpeakerMemoryValues(written)));
    SpeakerMemory read;
    ReadSpeakerMemory(*registry.OpenCurrentUserKey(kSettingsKey), read);
    EXPECT_EQ(read.open, true);
    EXPECT_EQ(read.fullScreen, true);
    EXPECT_EQ(read.countDown, true);
    EXPECT_EQ(read.flash, true) << "flashing unless turned off";
    EXPECT_EQ(read.screen, u"HDMI-1");
    ExpectRect(read.rect, written.rect);

    registry.SetDword(kSettingsKey, u"SpeakerWidth", 0);
    registry.SetString(kSettingsKey, u"SpeakerOpen", u"yes");
    SpeakerMemory kept;
    ReadSpeakerMemory(*registry.OpenCurrentUserKey(kSettingsKey), kept);
    EXPECT_FALSE(kept.open) << "a text is no number 1";
    EXPECT_TRUE(kept.flash) << "nothing says otherwise";
    registry.SetDword(kSettingsKey, u"SpeakerFlash", 0);
    ReadSpeakerMemory(*registry.OpenCurrentUserKey(kSettingsKey), kept);
    EXPECT_FALSE(kept.flash) << "0 turns it off";
    written.flash = false;
    ASSERT_TRUE(registry.WriteCurrentUserValues(kSettingsKey, SpeakerMemoryValues(written)));
    SpeakerMemory again;
    ReadSpeakerMemory(*registry.OpenCurrentUserKey(kSettingsKey), again);
    EXPECT_FALSE(again.flash) << "written back as it is";
    ExpectRect(kept.rect, plat::Rect{});
}

TEST(SpeakerScreen, AWriteThatFailsLosesNothingElse) {
    fake::FakePlatform p;
    p.registry_.SetWriteFails(true);
    SpeakerRig rig(p);
    rig.ChooseSpeakerEntry();
    ASSERT_NE(p.TopWindow(), nullptr);
    p.TopWindow()->Press(plat::kVkF11);
    EXPECT_TRUE(p.TopWindow()->FullScreen());
    EXPECT_TRUE(rig.dlg->m_speaker.IsFullScreen());
}

}  // namespace
