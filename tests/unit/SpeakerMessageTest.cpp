// The chair's message to the speaker on the fake: its small window from the
// main window's menu, the message's life on the speaker's display (shown,
// replaced, cleared, RESET, never stored), its fitting below the digits at
// every window size, and where the small window goes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/OrvaneDlg.h"
#include "app/SpeakerMessage.h"
#include "app/StoredSettings.h"
#include "platform/fake/FakeGraphics.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeSurface.h"
#include "tests/unit/SpeakerRig.h"
#include "view/SpeakerFace.h"

namespace {

// The speaker's display open, painted whole each time, so that the
// message is drawn on every paint.
struct MessageRig : SpeakerRig {
    explicit MessageRig(fake::FakePlatform& p) : SpeakerRig(p) {
        ChooseSpeakerEntry();
        platform.TopWindow()->SetKeepsPaintedPixels(false);
    }
    fake::FakeWindow* OpenMessage() {
        wnd->Send(plat::kWmSysCommand, IDM_SPEAKERMESSAGE, 0);
        return platform.ModelessWindow(IDD_SPEAKER_MESSAGE);
    }
    // The message the speaker's window shows when painted now: the last
    // text drawn that is not its digits.
    plat::WString ShownMessage() {
        fake::FakeTopWindow& speaker = *platform.TopWindow();
        speaker.Invalidate();
        const std::size_t before = speaker.Screen().TextCalls().size();
        speaker.Paint();
        const auto& texts = speaker.Screen().TextCalls();
        for (std::size_t i = before; i < texts.size(); ++i)
            if (texts[i].face == kMessageFace) return texts[i].text;
        return {};
    }
};

TEST(SpeakerMessage, IsShownReplacedClearedAndGoesAtReset) {
    fake::FakePlatform p;
    MessageRig rig(p);
    fake::FakeWindow* small = rig.OpenMessage();
    ASSERT_NE(small, nullptr) << "the menu entry opens the small window";
    EXPECT_EQ(small->Title(), kSpeakerMessageTitle);
    EXPECT_EQ(small->ControlText(IDC_MESSAGE_READY2), u"質問の時間です");
    EXPECT_EQ(small->TextLimit(IDC_MESSAGE_TEXT), 60);
    EXPECT_EQ(rig.ShownMessage(), u"") << "nothing before the chair shows something";

    small->TypeText(IDC_MESSAGE_TEXT, u"マイクをお使いください");
    EXPECT_EQ(rig.ShownMessage(), u"") << "typing alone shows nothing";
    small->Click(IDC_MESSAGE_SHOW);
    EXPECT_EQ(rig.ShownMessage(), u"マイクをお使いください");

    small->Click(IDC_MESSAGE_READY1);
    EXPECT_EQ(rig.ShownMessage(), u"あと2分です") << "a ready message replaces it at once";
    EXPECT_EQ(small->ControlText(IDC_MESSAGE_TEXT), u"あと2分です");

    small->Click(IDC_MESSAGE_CLEAR);
    EXPECT_EQ(rig.ShownMessage(), u"");

    small->Click(IDC_MESSAGE_READY3);
    rig.wnd->Click(IDC_START);
    rig.wnd->Tick();
    EXPECT_EQ(rig.ShownMessage(), u"時間です") << "the clock going on keeps it";
    rig.wnd->Click(IDC_STOPLAP);
    EXPECT_EQ(rig.ShownMessage(), u"時間です") << "STOP(Lap) keeps it";
    rig.wnd->Click(IDC_RESET);
    EXPECT_EQ(rig.ShownMessage(), u"") << "RESET clears it";
    EXPECT_EQ(p.ModelessWindow(IDD_SPEAKER_MESSAGE), small) << "the small window stays";

    // Closed by its close box: gone once the main window handles the request.
    small->Click(IDC_MESSAGE_READY2);
    small->Click(plat::kIdCancel);
    EXPECT_NE(p.ModelessWindow(IDD_SPEAKER_MESSAGE), nullptr) << "not inside its own handler";
    rig.wnd->Pump();
    EXPECT_EQ(p.ModelessWindow(IDD_SPEAKER_MESSAGE), nullptr);
    EXPECT_EQ(rig.ShownMessage(), u"質問の時間です") << "closing the window keeps the message";
    ASSERT_NE(rig.OpenMessage(), nullptr) << "and the entry opens it again";
    EXPECT_EQ(rig.dlg->m_speaker.Face().message, u"質問の時間です");

    // Nothing of it is stored across runs: the next run, on the same
    // settings, shows none.
    rig.wnd->Click(plat::kIdOk);
    COrvaneDlg next(p);
    p.Open(IDD_ORVANE_DIALOG, next);
    EXPECT_EQ(next.m_speaker.Face().message, u"");
}

TEST(SpeakerMessage, EnterShowsTheTextAndALongTextIsCut) {
    fake::FakePlatform p;
    MessageRig rig(p);
    fake::FakeWindow* small = rig.OpenMessage();
    ASSERT_NE(small, nullptr);
    small->TypeText(IDC_MESSAGE_TEXT, plat::WString(80, u'あ'));
    EXPECT_EQ(small->ControlText(IDC_MESSAGE_TEXT).size(), 60u) << "the field takes 60";
    small->Click(plat::kIdOk);
    EXPECT_EQ(rig.ShownMessage(), plat::WString(60, u'あ'));
    EXPECT_EQ(p.ModelessWindow(IDD_SPEAKER_MESSAGE), small) << "Enter does not close it";

    // Whatever reaches the display, it keeps at most 60 characters, and a
    // character of two UTF-16 units is not split.
    plat::WString pairs;
    for (int i = 0; i < 61; ++i) pairs += u"\U0001F600";
    rig.dlg->m_speaker.SetMessage(pairs);
    EXPECT_EQ(rig.dlg->m_speaker.Message().size(), 120u);
}

// Fitted below the digits: the digits keep most of the window and the
// message, 60 wide characters or a short one, fits its strip in both
// directions, at window sizes from small to a 4K screen.
TEST(SpeakerMessage, FitsBelowTheDigitsAtEverySize) {
    struct Size {
        int width;
        int height;
    };
    const Size sizes[] = {{320, 200},   {640, 480},  {1024, 768}, {1920, 1080},
                          {3840, 2160}, {3840, 400}, {400, 2160}};
    const plat::WString messages[] = {plat::WString(60, u'時'), u"あと2分です", u"OK"};
    fake::FakeGraphics graphics;
    for (const Size& s : sizes) {
        for (const plat::WString& message : messages) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " " +
                         std::to_string(message.size()) + " characters");
            fake::FakeSurface surface(s.width, s.height, 0, graphics.Counter());
            SpeakerFace face{u"12:34", SpeakerPhase::AfterFirst};
            face.message = message;
            const plat::Rect client{0, 0, s.width, s.height};
            DrawSpeakerFace(graphics, surface, client, face, plat::Rgb(240, 240, 240));
            const fake::TextCall* digits = nullptr;
            const fake::TextCall* shown = nullptr;
            for (const fake::TextCall& call : graphics.Counter()->textLog) {
                if (call.text == face.text) digits = &call;
                if (call.text == message) shown = &call;
            }
            ASSERT_NE(digits, nullptr);
            ASSERT_NE(shown, nullptr);
            // Both drawn off-screen and copied: their rects are where they went.
            const int digitsBottom = digits->rect.bottom;
            EXPECT_GE(digitsBottom * 100, s.height * 70) << "the digits keep most of it";
            EXPECT_LE(digitsBottom, shown->rect.top) << "the message is below the digits";
            EXPECT_EQ(shown->rect.right - shown->rect.left, s.width);
            EXPECT_EQ(shown->rect.bottom, s.height);
            int wide = 0;
            for (char16_t c : message) wide += c >= 0x2E80 ? 1 : 0;
            const int width =
                wide * shown->height + (int(message.size()) - wide) * (shown->height / 2);
            EXPECT_LE(width, s.width) << "fits the width";
            EXPECT_LE(shown->height, shown->rect.bottom - shown->rect.top) << "fits the height";
            // Two pixels more would not fit, with the margin kept (the
            // fake's half-height characters round down, so one may).
            const int strip = shown->rect.bottom - shown->rect.top;
            const int more = shown->height + 2;
            const int widthAtMore = wide * more + (int(message.size()) - wide) * (more / 2);
            EXPECT_TRUE(more * 100 > strip * 92 || widthAtMore * 100 > s.width * 92)
                << "as large as the strip allows: " << shown->height << " of " << strip;
            graphics.Counter()->textLog.clear();
        }
    }
}

// Beside the main window where a screen has room, clear of the speaker's
// window where that is possible, never over the main window's digits.
TEST(SpeakerMessage, IsPlacedBesideTheMainWindowClearOfTheSpeakers) {
    const plat::Rect main{100, 100, 750, 480};
    const plat::Rect window{0, 0, 400, 150};
    const std::vector<plat::Rect> screen{{0, 0, 1920, 1080}};
    struct PlaceCase {
        const char* name;
        plat::Rect main;
        plat::Rect speaker;
        std::vector<plat::Rect> screens;
        plat::Rect want;
    };
    const PlaceCase cases[] = {
        {"below the main window", main, {}, screen, {100, 488, 500, 638}},
        {"the speaker's window below: to the right",
         main,
         {0, 500, 800, 900},
         screen,
         {758, 100, 1158, 250}},
        {"wide main window at the bottom: above",
         {100, 900, 1700, 1080},
         {},
         screen,
         {100, 742, 500, 892}},
        {"no room but to the left", {1500, 100, 1920, 1080}, {}, screen, {1092, 100, 1492, 250}},
        {"the speaker's window everywhere: on a screen anyway",
         main,
         {0, 0, 1920, 1080},
         screen,
         {100, 488, 500, 638}},
        {"no screen known: below", main, {}, {}, {100, 488, 500, 638}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::Rect got = SpeakerMessagePlace(c.main, c.speaker, window, c.screens);
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
        EXPECT_TRUE(plat::IsEmpty(plat::Intersection(got, c.main))) << "over the main window";
    }

    // Opened from the menu, the window is moved there.
    fake::FakePlatform p;
    p.screens = {plat::Screen{u"HDMI-1", screen[0]}};
    p.frames[IDD_ORVANE_DIALOG] = main;
    p.frames[IDD_SPEAKER_MESSAGE] = plat::Rect{500, 300, 900, 450};
    MessageRig rig(p);
    fake::FakeWindow* small = rig.OpenMessage();
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(plat::IsEmpty(plat::Intersection(small->FrameRect(), main)));
    EXPECT_TRUE(plat::IsEmpty(plat::Intersection(small->FrameRect(), rig.dlg->m_speaker.Frame())));
}

}  // namespace
