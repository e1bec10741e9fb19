// The dialog tables written from res/Orvane.rc and the dialog-unit
// arithmetic: the main dialog must come out at the 642 x 352 client it has
// on Windows with the 13-pixel dialog font (average width 7, height 14),
// every control where the template puts it.
#include <gtest/gtest.h>

#include "platform/qt/DialogTemplate.h"
#include "platform/qt/DialogUnits.h"

namespace plat::qt {
namespace {

// Checks the dialog-unit arithmetic from the bottom up: first the rounding division and the
// average letter width on their own, then whole templates looked up by id and converted to pixels.
// The pixel expectations share this one font size, so changing either number means reworking the
// client size and the control rectangles. The value-parameterised tests run once per table row,
// and a row that fails does not stop the others.
constexpr BaseUnits kDialogFont{7, 14};

struct MulDivCase {
    // The expected value is a * b / c rounded to the nearest whole number. A zero divisor has no
    // quotient and must give -1, as the row 5, 3, 0 checks.
    int a, b, c, expected;
};

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, RoundsHalfAwayFromZero) {
    const MulDivCase& c = GetParam();
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MulDivTest,
                         ::testing::Values(MulDivCase{367, 7, 4, 642},    // 642.25
                                           MulDivCase{201, 14, 8, 352},   // 351.75
                                           MulDivCase{310, 7, 4, 543},    // 542.5 up
                                           MulDivCase{-310, 7, 4, -543},  // away from zero
                                           MulDivCase{7, 14, 8, 12},      // 12.25
                                           MulDivCase{10, 96, 72, 13},    // 13.33
                                           MulDivCase{9, 96, 72, 12}, MulDivCase{5, 3, 0, -1}));

struct AverageCase {
    // width52 is the summed width of 52 letters. Dividing by 26 and dropping the fraction gives
    // twice the average, which is then halved upwards: 311 / 26 is 11, and (11 + 1) / 2 is 6.
    int width52, expected;
};

class AverageWidthTest : public ::testing::TestWithParam<AverageCase> {};

TEST_P(AverageWidthTest, FollowsTheDialogManager) {
    EXPECT_EQ(AverageCharWidth(GetParam().width52), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AverageWidthTest,
                         ::testing::Values(AverageCase{338, 7},  // IPA Gothic 13 px: 13 per letter
                                           AverageCase{311, 6},  // 11 per letter rounds up to 6
                                           AverageCase{364, 7},  // 14 per letter: (14 + 1) / 2
                                           AverageCase{390, 8}));

TEST(DialogTables, MainDialogClientIs642By352) {
    const DialogTemplate* dialog = FindDialogTemplate(102);
    // Stops the test here on a failed lookup, because the lines below dereference the pointer.
    ASSERT_NE(dialog, nullptr);
    // 367 by 201 dialog units become 642 by 352 pixels: 642.25 rounds down and 351.75 rounds up.
    const Size client = ClientSize(*dialog, kDialogFont);
    EXPECT_EQ(client.cx, 642);
    EXPECT_EQ(client.cy, 352);
    EXPECT_EQ(dialog->pointSize, 10);
    EXPECT_EQ(WString(dialog->caption), u"Orvane");
    EXPECT_NE(dialog->style & kWsSysMenu, 0u);
}

TEST(DialogTables, AboutBoxAndItsString) {
    const DialogTemplate* about = FindDialogTemplate(100);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(WString(about->caption), u"バージョン情報 Orvane");
    EXPECT_EQ(FindString(101), u"バージョン情報 Orvane(&A)...");
    // An unknown id gives an empty string here but a null pointer for a template, so only the
    // template lookup needs a null check.
    EXPECT_EQ(FindString(4242), u"");
    EXPECT_EQ(FindDialogTemplate(4242), nullptr);
    // The count must hold before controls 0 and 3 are indexed.
    ASSERT_EQ(about->controls.size(), 4u);
    EXPECT_EQ(about->controls[0].kind, ControlKind::Icon);
    EXPECT_EQ(about->controls[0].iconId, 128u);
    EXPECT_EQ(about->controls[3].kind, ControlKind::DefPushButton);
    EXPECT_EQ(about->controls[3].id, 1);
}

struct ControlCase {
    // Rows are found by place because the id is not unique: both labels listed below have -1.
    int index;  // place in the template, which is the tab order
    int id;
    const char16_t* text;
    ControlKind kind;
    // Visible and enabled are independent: row 4 is shown but disabled, row 17 hidden but enabled.
    bool visible;
    bool enabled;
    // Holds the four edges, not a position with a width and height.
    Rect pixels;
};

class MainControlTest : public ::testing::TestWithParam<ControlCase> {
protected:
    // Bound while the fixture is built for each row, before the test body runs, so template 102
    // has to exist by then.
    const DialogTemplate& dialog_ = *FindDialogTemplate(102);
};

TEST_P(MainControlTest, KindStateAndPixelRectangle) {
    const ControlCase& c = GetParam();
    // The cast turns a negative index into a huge number, so this one comparison rejects both ends
    // of the range.
    ASSERT_LT(static_cast<std::size_t>(c.index), dialog_.controls.size());
    const ControlTemplate& control = dialog_.controls[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(control.id, c.id);
    // Wrapping the text in a string compares characters rather than pointer addresses.
    EXPECT_EQ(WString(control.text), c.text);
    EXPECT_EQ(control.kind, c.kind);
    EXPECT_EQ(IsVisible(control), c.visible);
    EXPECT_EQ(IsEnabled(control), c.enabled);
    // Each edge is converted on its own, not the width. From 310 to 360 units gives 543 to 630, 87
    // pixels wide; converting the 50-unit width separately would give 88 and put the right edge at
    // 631.
    const Rect r = ToPixels(control.rect, kDialogFont);
    EXPECT_EQ(r.left, c.pixels.left);
    EXPECT_EQ(r.top, c.pixels.top);
    EXPECT_EQ(r.right, c.pixels.right);
    EXPECT_EQ(r.bottom, c.pixels.bottom);
}

// Pixels worked out by hand from the template: x * 7 / 4 and y * 14 / 8
// for each edge, halves rounded up.
INSTANTIATE_TEST_SUITE_P(
    Template102, MainControlTest,
    ::testing::Values(
        ControlCase{0, 1, u"EXIT", ControlKind::DefPushButton, true, true, {543, 12, 630, 40}},
        ControlCase{
            1, 2, u"タイマー停止", ControlKind::PushButton, false, false, {543, 299, 630, 327}},
        ControlCase{
            2, 1000, u"テストALLOC", ControlKind::PushButton, false, false, {543, 221, 630, 245}},
        ControlCase{4, 1002, u"", ControlKind::Edit, true, false, {530, 145, 613, 166}},
        ControlCase{5, 1003, u"", ControlKind::Edit, false, false, {551, 273, 630, 299}},
        ControlCase{6, 1004, u"REDRAW", ControlKind::PushButton, true, true, {427, 86, 506, 117}},
        ControlCase{7, 1006, u"START", ControlKind::PushButton, true, true, {303, 26, 387, 56}},
        ControlCase{8, 1007, u"STOP(Lap)", ControlKind::PushButton, true, true, {303, 56, 387, 86}},
        ControlCase{9, 1008, u"RESET", ControlKind::PushButton, true, true, {303, 86, 387, 117}},
        ControlCase{10, -1, u"[CTRL]", ControlKind::Label, true, true, {389, 35, 434, 54}},
        ControlCase{13, 1010, u"", ControlKind::Edit, true, true, {459, 32, 504, 56}},
        ControlCase{14, 1011, u"", ControlKind::Edit, true, true, {459, 60, 504, 84}},
        ControlCase{
            17, -1, u"Debugボタン", ControlKind::Label, false, true, {550, 201, 632, 219}}));

}  // namespace
}  // namespace plat::qt
