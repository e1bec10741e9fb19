// Whatever the user puts into an alarm edit box (nothing, two megabytes, an
// embedded zero, lone or reversed surrogates, look-alike digits), the text
// is kept exactly, the clock goes on second by second, the alarm in the
// other box rings on time, and the odd text itself never rings.
#include <string>

#include "tests/unit/DialogFixture.h"

namespace {

struct OddText {
    const char* name;
    plat::WString text;
};

plat::WString Repeat(const plat::WString& piece, std::size_t times) {
    plat::WString text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

plat::WString EveryCodeUnit() {
    plat::WString text;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) text.push_back(static_cast<char16_t>(unit));
    return text;
}

std::vector<OddText> OddTexts() {
    return {
        {"empty", u""},
        {"veryLong", Repeat(u"00:03\xD800 ", 1u << 17)},
        {"timeFollowedByAZero", plat::WString(u"00:03\0", 6)},
        {"zeroFollowedByTime", plat::WString(1, u'\0') + u"00:03"},
        {"onlyZeros", plat::WString(64, u'\0')},
        {"loneHighSurrogate", u"\xD83D"},
        {"loneLowSurrogate", u"\xDE00"},
        {"reversedPair", u"\xDE00\xD83D"},
        {"surrogateBeforeTime", plat::WString(u"\xD83D") + u"00:03"},
        {"surrogateInsideTime", plat::WString(u"00:\xDC00") + u"03"},
        {"pairOutsideTheBasicPlane", u"\U0001F600"},
        {"byteOrderMarkBeforeTime", plat::WString(u"\xFEFF") + u"00:03"},
        {"nonCharacters", u"\xFFFE\xFFFF"},
        {"fullWidthDigits", u"\xFF10\xFF10\xFF1A\xFF10\xFF13"},
        {"lineBreaksAroundTime", u"\r\n00:03\r\n"},
        {"timeWithoutColon", u"0003"},
        {"timeWithSpace", u"00:03 "},
        {"everyCodeUnit", EveryCodeUnit()},
    };
}

void PrintTo(const OddText& t, std::ostream* out) {
    *out << t.name;
}

struct Box {
    int oddBox;
    int validBox;
    plat::WString validTime;
    std::vector<fake::ToneEvent> validRing;  // what the valid alarm sounds
};

const fake::ToneEvent kBeep{fake::ToneEvent::Beep, 660, 300};
const fake::ToneEvent kGap{fake::ToneEvent::Sleep, 0, 200};

class EditText : public DialogFixture, public ::testing::WithParamInterface<OddText> {
protected:
    // Runs the clock for six seconds with the odd text in one box and a
    // valid alarm in the other, typing the odd text again mid-run.
    void RunWith(const Box& box) {
        const plat::WString& odd = GetParam().text;
        Open();
        Tick();  // the edit boxes take the alarm times
        wnd->TypeText(box.validBox, box.validTime);
        wnd->TypeText(box.oddBox, odd);
        wnd->Click(IDC_START);
        std::vector<plat::WString> ringTimes;
        for (int second = 0; second <= 6; ++second) {
            if (second == 1) wnd->TypeText(box.oddBox, odd + u"x");
            if (second == 2) wnd->TypeText(box.oddBox, odd);
            const char16_t expected[] = {
                u'0', u'0', u':', u'0', static_cast<char16_t>(u'0' + second), 0};
            const std::size_t events = tones().Events().size();
            const int draws = DigitDraws(expected);
            Tick();
            ASSERT_EQ(dlg->m_strTime, expected);
            EXPECT_EQ(DigitDraws(expected), draws + 1) << "second " << second;
            if (tones().Events().size() != events) ringTimes.push_back(dlg->m_strTime);
            // Within the second nothing more is drawn or sounded.
            const std::size_t eventsInSecond = tones().Events().size();
            Tick();
            EXPECT_EQ(DigitDraws(expected), draws + 1) << "second " << second;
            EXPECT_EQ(tones().Events().size(), eventsInSecond);
            AdvanceSeconds(1);
        }
        EXPECT_EQ(ringTimes, std::vector<plat::WString>{box.validTime});
        EXPECT_EQ(tones().Events(), box.validRing);
        const plat::WString& oddField =
            box.oddBox == IDC_RING1 ? dlg->m_strRing1Time : dlg->m_strRing2Time;
        const plat::WString& validField =
            box.oddBox == IDC_RING1 ? dlg->m_strRing2Time : dlg->m_strRing1Time;
        EXPECT_TRUE(oddField == odd) << "the odd text was not kept exactly";
        EXPECT_EQ(validField, box.validTime);
        EXPECT_TRUE(wnd->ControlText(box.oddBox) == odd);
        EXPECT_EQ(dlg->m_bRunning, 1);
        EXPECT_TRUE(wnd->Errors().empty());
    }
};

TEST_P(EditText, InTheFirstBoxLeavesClockAndSecondAlarmAlone) {
    RunWith({IDC_RING1, IDC_RING2, u"00:03", {kBeep, kGap, kBeep}});
}

TEST_P(EditText, InTheSecondBoxLeavesClockAndFirstAlarmAlone) {
    RunWith({IDC_RING2, IDC_RING1, u"00:02", {kBeep}});
}

INSTANTIATE_TEST_SUITE_P(OddTexts, EditText, ::testing::ValuesIn(OddTexts()),
                         [](const ::testing::TestParamInfo<OddText>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
