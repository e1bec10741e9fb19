// The speaker's display drawn on the shared raster through FreeType, as the
// Linux window shows it: the digits fill the window at any size, centred,
// in the phase's colour on the main display's background, rendered at that
// size, and nothing lands outside the window's client area.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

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
