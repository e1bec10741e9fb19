// The speaker's display drawn on the shared raster through FreeType, as the
// Linux window shows it: the digits fill the window at any size, centred,
// in the phase's colour on the main display's background, rendered at that
// size, and nothing lands outside the window's client area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "platform/linux/LinuxGraphics.h"
#include "platform/linux/LinuxSurface.h"
#include "view/SpeakerFace.h"

namespace {

constexpr plat::Color kOutside = plat::Rgb(1, 2, 3);
constexpr plat::Color kBackground = plat::Rgb(240, 240, 240);
// The client area sits inside a larger raster, so a stray pixel shows.
constexpr int kMargin = 17;

struct RasterCase {
    const char* name;
    int width;
    int height;
    const char16_t* text;
    SpeakerPhase phase;
};

const RasterCase kCases[] = {
    {"small window", 240, 100, u"08:01", SpeakerPhase::BeforeFirst},
    {"remembered place", 400, 160, u"09:59", SpeakerPhase::AfterFirst},
    {"full screen 4:3", 1024, 768, u"10:00", SpeakerPhase::AfterSecond},
    {"full screen 16:9 overtime", 1920, 1080, u"+51:05", SpeakerPhase::AfterSecond},
    {"wide and low", 1600, 200, u"00:00", SpeakerPhase::BeforeFirst},
    {"tall and narrow", 300, 900, u"+00:01", SpeakerPhase::AfterSecond},
};

TEST(SpeakerRaster, DigitsFillTheWindowCentredInThePhasesColour) {
    lnx::LinuxGraphics graphics;
    for (const RasterCase& c : kCases) {
        SCOPED_TRACE(c.name);
        lnx::LinuxSurface surface(c.width + 2 * kMargin, c.height + 2 * kMargin, kOutside,
                                  graphics.Counter(), graphics.Fonts());
        const plat::Rect client{kMargin, kMargin, kMargin + c.width, kMargin + c.height};
        const SpeakerFace face{c.text, c.phase};
        DrawSpeakerFace(graphics, surface, client, face, kBackground);

        const plat::Color ink = SpeakerColor(c.phase);
        int left = surface.Width();
        int right = -1;
        int top = surface.Height();
        int bottom = -1;
        int strange = 0;
        int outside = 0;
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) {
                const plat::Color p = surface.Pixel(x, y);
                const bool inClient =
                    x >= client.left && x < client.right && y >= client.top && y < client.bottom;
                if (!inClient) {
                    if (p != kOutside) ++outside;
                    continue;
                }
                // Two colours only: the digits are rendered, not scaled.
                if (p != ink && p != kBackground) ++strange;
                if (p == ink) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        EXPECT_EQ(outside, 0) << "pixels drawn outside the window";
        EXPECT_EQ(strange, 0) << "pixels neither digit nor background";
        ASSERT_GT(right, left) << "no digit pixel";
        const int inkWidth = right - left;
        const int inkHeight = bottom - top;
        // Filling: the text reaches near both sides, or, in a wide window,
        // its digits (about 64 % of the cell) near the top and bottom.
        EXPECT_TRUE(inkWidth >= c.width * 80 / 100 || inkHeight >= c.height * 55 / 100)
            << "ink " << inkWidth << " x " << inkHeight << " in " << c.width << " x " << c.height;
        EXPECT_LE(inkWidth, c.width) << "clipped at the sides";
        // Centred within a few pixels each way (a side bearing, a rounding).
        const int slack = 3 + c.width / 50;
        EXPECT_NEAR(left - client.left, client.right - right, slack);
        EXPECT_NEAR(top - client.top, client.bottom - bottom, 3 + c.height / 25);
    }
}

}  // namespace

namespace {

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Resizing the speaker's display asks for a new digit size at every step:
// the fonts kept stay bounded, and the main display's digits, used all the
// while, stay among them.
TEST(SpeakerRaster, ResizingKeepsABoundedNumberOfFonts) {
    lnx::LinuxGraphics graphics;
    lnx::LinuxSurface surface(700, 300, kOutside, graphics.Counter(), graphics.Fonts());
    const plat::FontDescription mainDigits{u"Arial", 124, 700};
    const int before = OpenDescriptors();
    std::set<int> heights;
    for (int width = 200; width < 700; width += 2) {
        graphics.CreateFont(mainDigits);
        const plat::Rect client{0, 0, width, width * 3 / 7};
        heights.insert(SpeakerFontHeight(u"12:34", client.right, client.bottom));
        DrawSpeakerFace(graphics, surface, client, SpeakerFace{u"12:34", SpeakerPhase::AfterFirst},
                        kBackground);
    }
    ASSERT_GT(heights.size(), 100u);
    // A few fonts at a time, whatever number of sizes went by (each holds
    // its glyphs: about 1.5 MB for the digits at 800 pixels).
    EXPECT_LE(graphics.Fonts()->OpenFonts(), 20u);
    EXPECT_LE(OpenDescriptors(), before + 2);
    ASSERT_NE(graphics.Fonts()->Find(mainDigits), nullptr);
    EXPECT_EQ(graphics.Fonts()->Find(mainDigits)->CellHeight(), 124);
}

}  // namespace

namespace {

// A new second over the face of the second before, drawn only in the box
// that SpeakerChangeBox gives, against the new face drawn whole: every
// pixel must be the same, or the box missed a changed pixel (or drew one
// where the whole face has another).
struct ChangeCase {
    const char* name;
    int width;
    int height;
    SpeakerFace before;
    SpeakerFace now;
    bool boxed;  // the box is smaller than the window
};

const ChangeCase kChanges[] = {
    {"full screen 16:9, a second", 1920, 1080, {u"03:27"}, {u"03:28"}, true},
    {"full screen 4:3, a minute", 1024, 768, {u"09:59"}, {u"10:00"}, true},
    {"five-four, every digit", 1280, 1024, {u"59:59"}, {u"00:00"}, true},
    {"a narrow one", 1280, 1024, {u"11:10"}, {u"11:11"}, true},
    {"remembered place", 400, 160, {u"00:09"}, {u"00:10"}, true},
    {"small window", 240, 100, {u"07:58"}, {u"07:59"}, true},
    {"tiny window", 40, 40, {u"00:00"}, {u"00:01"}, true},
    {"tall and narrow", 300, 900, {u"+00:59"}, {u"+01:00"}, true},
    {"longer text, same height", 1600, 200, {u"09:59"}, {u"+00:00"}, true},
    {"overtime past 99 minutes", 1600, 200, {u"+99:59"}, {u"+100:00"}, true},
    {"longer text, smaller digits", 400, 160, {u"09:59"}, {u"+00:00"}, false},
    {"shorter text, larger digits", 400, 160, {u"+00:00"}, {u"00:00"}, false},
    {"new colour",
     1024,
     768,
     {u"07:59", SpeakerPhase::BeforeFirst},
     {u"08:00", SpeakerPhase::AfterFirst},
     false},
    {"new colour, same text",
     640,
     480,
     {u"10:00", SpeakerPhase::AfterFirst},
     {u"10:00", SpeakerPhase::AfterSecond},
     false},
};

int Differences(const lnx::LinuxSurface& a, const lnx::LinuxSurface& b, std::string& first) {
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const plat::Color* rowA = a.SharedRaster()->Row(y);
        const plat::Color* rowB = b.SharedRaster()->Row(y);
        if (std::equal(rowA, rowA + a.Width(), rowB)) continue;
        for (int x = 0; x < a.Width(); ++x) {
            if (rowA[x] == rowB[x]) continue;
            if (count++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    }
    return count;
}

// A window whose screen is given the pixels only once a paint is done, as
// the Linux speaker's display is: a part is emptied and drawn in place.
class ShownWhenDoneSurface final : public lnx::LinuxSurface {
public:
    using lnx::LinuxSurface::LinuxSurface;
    bool ShownOnlyWhenDone() const override { return true; }
};

enum class Way { ComposedOffScreen, InPlace };

std::unique_ptr<lnx::LinuxSurface> PartSurface(Way way, lnx::LinuxGraphics& graphics, int width,
                                               int height) {
    if (way == Way::InPlace) {
        return std::make_unique<ShownWhenDoneSurface>(width, height, kOutside, graphics.Counter(),
                                                      graphics.Fonts());
    }
    return std::make_unique<lnx::LinuxSurface>(width, height, kOutside, graphics.Counter(),
                                               graphics.Fonts());
}

// The box a new second is drawn in: the change box from the advances, or
// that box narrowed to the changed characters' ink, as the window draws it.
enum class BoxRule { FromAdvances, NarrowedToInk };

plat::Rect PartBox(BoxRule rule, lnx::LinuxGraphics& graphics, plat::Surface& surface,
                   const plat::Rect& client, const SpeakerFace& before, const SpeakerFace& now) {
    if (rule == BoxRule::NarrowedToInk) {
        return SpeakerRedrawBox(graphics, surface, client, before, now);
    }
    return SpeakerChangeBox(before, now, client.right - client.left, client.bottom - client.top);
}

class SpeakerPart : public ::testing::TestWithParam<std::tuple<Way, BoxRule>> {
protected:
    Way way() const { return std::get<0>(GetParam()); }
    BoxRule rule() const { return std::get<1>(GetParam()); }
};

TEST_P(SpeakerPart, ANewSecondDrawnInItsBoxEqualsTheWholeFace) {
    lnx::LinuxGraphics graphics;
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.name);
        const int width = c.width + 2 * kMargin;
        const int height = c.height + 2 * kMargin;
        const plat::Rect client{kMargin, kMargin, kMargin + c.width, kMargin + c.height};
        const std::unique_ptr<lnx::LinuxSurface> surface =
            PartSurface(way(), graphics, width, height);
        lnx::LinuxSurface& boxed = *surface;
        lnx::LinuxSurface whole(width, height, kOutside, graphics.Counter(), graphics.Fonts());
        // Whatever the part is drawn with, the surface's colours stay.
        boxed.SetTextColor(kOutside);
        boxed.SetBkColor(kOutside);

        DrawSpeakerFace(graphics, boxed, client, c.before, kBackground);
        const plat::Rect box = PartBox(rule(), graphics, boxed, client, c.before, c.now);
        DrawSpeakerFacePart(graphics, boxed, client, c.now, kBackground, box);
        DrawSpeakerFace(graphics, whole, client, c.now, kBackground);
        EXPECT_EQ(boxed.SetTextColor(0), kOutside);
        EXPECT_EQ(boxed.SetBkColor(0), kOutside);

        std::string first;
        EXPECT_EQ(Differences(boxed, whole, first), 0) << "first at " << first;
        const bool smaller = box.right - box.left < c.width || box.bottom - box.top < c.height;
        EXPECT_EQ(smaller, c.boxed)
            << "box " << box.left << "," << box.top << " - " << box.right << "," << box.bottom;
        EXPECT_GT(box.right, box.left) << "a change draws something";
    }
}

// Every second of a talk at every window size from small to full screen:
// the box around the digits that changed holds every pixel that changed.
TEST_P(SpeakerPart, EverySecondOfAnHourFitsItsBoxAtManySizes) {
    lnx::LinuxGraphics graphics;
    // 40 x 40 is the smallest the window goes; at 145 x 81 a hinted digit
    // reaches furthest past its outline.
    const std::pair<int, int> kSizes[] = {{40, 40},    {97, 61},     {145, 81},   {160, 90},
                                          {333, 140},  {512, 384},   {777, 431},  {1280, 720},
                                          {1366, 768}, {1920, 1200}, {2560, 1440}};
    for (const auto& [w, h] : kSizes) {
        const plat::Rect client{0, 0, w, h};
        const std::unique_ptr<lnx::LinuxSurface> surface = PartSurface(way(), graphics, w, h);
        lnx::LinuxSurface& boxed = *surface;
        lnx::LinuxSurface whole(w, h, kOutside, graphics.Counter(), graphics.Fonts());
        SpeakerFace before = SpeakerFaceAt(0, u"", u"", false);
        DrawSpeakerFace(graphics, boxed, client, before, kBackground);
        // A prime step visits every digit at every place, and the hour's wrap.
        for (std::int64_t second = 7; second < 3700; second += 7) {
            const SpeakerFace now = SpeakerFaceAt(second, u"", u"", false);
            DrawSpeakerFacePart(graphics, boxed, client, now, kBackground,
                                PartBox(rule(), graphics, boxed, client, before, now));
            before = now;
            if (second % 147 != 0 && second + 7 < 3700) continue;
            DrawSpeakerFace(graphics, whole, client, now, kBackground);
            std::string first;
            ASSERT_EQ(Differences(boxed, whole, first), 0)
                << w << "x" << h << " at " << second << " s, first at " << first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SpeakerPart,
    ::testing::Combine(::testing::Values(Way::ComposedOffScreen, Way::InPlace),
                       ::testing::Values(BoxRule::FromAdvances, BoxRule::NarrowedToInk)),
    [](const ::testing::TestParamInfo<std::tuple<Way, BoxRule>>& param) {
        return std::string(std::get<0>(param.param) == Way::InPlace ? "InPlace"
                                                                    : "ComposedOffScreen") +
               (std::get<1>(param.param) == BoxRule::NarrowedToInk ? "NarrowedToInk"
                                                                   : "FromAdvances");
    });

// The ink of the digit that changed is what a new second costs: narrowed
// to it, the box of a projector's second loses the digits' side bearings
// and the slack the estimate from the advances keeps for hinting.
TEST(SpeakerRedrawBox, KeepsToTheInkOfTheChangedDigits) {
    lnx::LinuxGraphics graphics;
    struct Case {
        const char* name;
        SpeakerFace before;
        SpeakerFace now;
    };
    const Case kChangedDigits[] = {{"a flat digit for a round one", {u"12:30"}, {u"12:31"}},
                                   {"the widest digit", {u"12:33"}, {u"12:34"}},
                                   {"two digits", {u"12:39"}, {u"12:40"}}};
    const plat::Rect client{0, 0, 1024, 768};
    for (const Case& c : kChangedDigits) {
        SCOPED_TRACE(c.name);
        lnx::LinuxSurface surface(1024, 768, kBackground, graphics.Counter(), graphics.Fonts());
        const plat::Rect advances = SpeakerChangeBox(c.before, c.now, 1024, 768);
        const plat::Rect ink = SpeakerRedrawBox(graphics, surface, client, c.before, c.now);
        // Within the box the advances give, and smaller in both directions.
        EXPECT_GE(ink.left, advances.left);
        EXPECT_GE(ink.top, advances.top);
        EXPECT_LE(ink.right, advances.right);
        EXPECT_LE(ink.bottom, advances.bottom);
        EXPECT_LT(ink.right - ink.left, advances.right - advances.left);
        EXPECT_LT(ink.bottom - ink.top, advances.bottom - advances.top);
        EXPECT_GT(ink.right, ink.left);
    }
}

// A surface that cannot tell where glyphs leave ink keeps the box the
// advances give; one whose faces differ in colour is drawn whole.
TEST(SpeakerRedrawBox, FallsBackToTheAdvancesAndTheWholeWindow) {
    lnx::LinuxGraphics graphics;
    class InkUnknown final : public lnx::LinuxSurface {
    public:
        using lnx::LinuxSurface::LinuxSurface;
        bool TextInk(const plat::WString&, const plat::Rect&, unsigned, std::size_t, std::size_t,
                     plat::Rect&) const override {
            return false;
        }
    };
    InkUnknown unknown(640, 480, kBackground, graphics.Counter(), graphics.Fonts());
    lnx::LinuxSurface surface(640, 480, kBackground, graphics.Counter(), graphics.Fonts());
    const plat::Rect client{0, 0, 640, 480};
    const SpeakerFace before{u"07:58"};
    const SpeakerFace now{u"07:59"};
    const plat::Rect advances = SpeakerChangeBox(before, now, 640, 480);
    const plat::Rect kept = SpeakerRedrawBox(graphics, unknown, client, before, now);
    EXPECT_EQ(std::tie(kept.left, kept.top, kept.right, kept.bottom),
              std::tie(advances.left, advances.top, advances.right, advances.bottom));
    const plat::Rect whole = SpeakerRedrawBox(graphics, surface, client, before,
                                              SpeakerFace{u"07:59", SpeakerPhase::AfterFirst});
    EXPECT_EQ(std::tie(whole.left, whole.top, whole.right, whole.bottom),
              std::tie(client.left, client.top, client.right, client.bottom));
    const plat::Rect none = SpeakerRedrawBox(graphics, surface, client, now, now);
    EXPECT_TRUE(none.right <= none.left || none.bottom <= none.top);
}

}  // namespace
