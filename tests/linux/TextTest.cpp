// Text on the shared raster through FreeType: where the cell and the ink
// land for the program's fonts, alignment, clipping, the opaque cell and
// the glyph cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/FontFiles.h"
#include "platform/linux/GlyphFont.h"
#include "platform/linux/LinuxGraphics.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/TextRaster.h"

namespace {

constexpr plat::Color kUntouched = plat::Rgb(1, 2, 3);
constexpr plat::Color kInk = plat::Rgb(30, 120, 0);
constexpr plat::Color kPaper = plat::Rgb(240, 240, 240);

// Liberation Sans: 2048 units per em, Windows ascent 1854, descent 434.
constexpr int kSansEm = 2048;
constexpr int kSansAscent = 1854;
constexpr int kSansDescent = 434;

struct CellCase {
    int requested;
    int pixelsPerEm;
    int cellHeight;
    int ascent;
};

class CellMetricsTest : public testing::TestWithParam<CellCase> {};

TEST_P(CellMetricsTest, MatchesGdiRequestArithmetic) {
    const CellCase& c = GetParam();
    const lnx::CellMetrics m = lnx::CellFor(c.requested, kSansEm, kSansAscent, kSansDescent);
    EXPECT_EQ(m.pixelsPerEm, c.pixelsPerEm);
    EXPECT_EQ(m.cellHeight, c.cellHeight);
    EXPECT_EQ(m.ascent, c.ascent);
}

INSTANTIATE_TEST_SUITE_P(Sans, CellMetricsTest,
                         testing::Values(CellCase{124, 111, 124,
                                                  100},              // the digits: 124 = 100 + 24
                                         CellCase{8, 7, 8, 6},       // the chart labels
                                         CellCase{-13, 13, 15, 12},  // a negative height is the em
                                         CellCase{2288, 2048, 2288, 1854}));

struct OriginCase {
    const char* name;
    plat::Rect rect;
    unsigned format;
    int width;
    int cell;
    int x;
    int y;
};

class TextOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(TextOriginTest, PlacesTheCell) {
    const OriginCase& c = GetParam();
    const lnx::Point p = lnx::TextOrigin(c.rect, c.format, c.width, c.cell);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, TextOriginTest,
    testing::Values(
        OriginCase{"Left", {10, 20, 110, 40}, plat::kDtLeft | plat::kDtTop, 30, 8, 10, 20},
        OriginCase{"Right", {10, 20, 110, 40}, plat::kDtRight, 30, 8, 80, 20},
        OriginCase{"CentreEven", {10, 20, 110, 40}, plat::kDtCenter, 30, 8, 45, 20},
        OriginCase{"CentreOddRoundsLeft", {10, 20, 110, 40}, plat::kDtCenter, 31, 8, 44, 20},
        // A label wider than its 10-pixel box overhangs both sides.
        OriginCase{"CentreWider", {45, 0, 55, 10}, plat::kDtCenter, 14, 8, 43, 0},
        OriginCase{"RightWider", {1, 0, 19, 13}, plat::kDtRight, 25, 8, -6, 0},
        OriginCase{"VCentreSingle", {0, 0, 50, 20}, plat::kDtSingleLine | 0x4, 10, 8, 0, 6},
        OriginCase{"BottomSingle", {0, 0, 50, 20}, plat::kDtSingleLine | 0x8, 10, 8, 0, 12},
        // Vertical flags mean nothing without a single line.
        OriginCase{"BottomMultiIgnored", {0, 0, 50, 20}, 0x8, 10, 8, 0, 0}),
    [](const testing::TestParamInfo<OriginCase>& p) { return std::string(p.param.name); });

// What a DrawText left on the raster, measured from its pixels.
struct Box {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -(1 << 30);
    int bottom = -(1 << 30);
    bool Empty() const { return left > right; }
    void Add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
};

class TextFixture : public testing::Test {
protected:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 200;

    void Draw(const plat::FontDescription& font, const std::u16string& text, const plat::Rect& rect,
              unsigned format) {
        DrawWithin(font, text, rect, format, rect);
    }
    void DrawWithin(const plat::FontDescription& font, const std::u16string& text,
                    const plat::Rect& rect, unsigned format, const plat::Rect& clip) {
        surface_ = std::make_unique<lnx::LinuxSurface>(kWidth, kHeight, kUntouched,
                                                       graphics_.Counter(), graphics_.Fonts());
        const plat::Font object = graphics_.CreateFont(font);
        const plat::Selection selection = surface_->Select(object);
        surface_->SetTextColor(kInk);
        surface_->SetBkColor(kPaper);
        surface_->DrawTextWithin(text, rect, format, clip);
        ink_ = Box{};
        cell_ = Box{};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const plat::Color c = surface_->Pixel(x, y);
                if (c == kInk) ink_.Add(x, y);
                if (c == kInk || c == kPaper) cell_.Add(x, y);
                if (c != kInk && c != kPaper && c != kUntouched) ++strangePixels_;
            }
        }
    }

    lnx::LinuxGraphics graphics_;
    std::unique_ptr<lnx::LinuxSurface> surface_;
    Box ink_;
    Box cell_;
    int strangePixels_ = 0;
};

// A program font and the cell it paints.
struct FontCell {
    plat::FontDescription font;
    int cellHeight;  // expected height of the painted cell (before clipping)
    int ascent;      // from the top of the cell to the baseline
};

// Where the cell meets the rectangle's sides.
enum Edge { kLeftEdge, kRightEdge, kCentred, kClippedRight };

struct TextCase {
    const char* name;
    FontCell cell;
    std::u16string text;
    plat::Rect rect;
    unsigned format;
    Edge edge;
};

class TextPlacementTest : public TextFixture, public testing::WithParamInterface<TextCase> {};

TEST_P(TextPlacementTest, CellAndInkLandInTheRectangle) {
    const TextCase& c = GetParam();
    const int cellHeight = c.cell.cellHeight;
    const int ascent = c.cell.ascent;
    Draw(c.cell.font, c.text, c.rect, c.format);
    ASSERT_FALSE(ink_.Empty()) << "no text drawn";
    EXPECT_EQ(strangePixels_, 0) << "anti-aliased or foreign colours";

    // Nothing outside the rectangle changed, and the cell is the opaque
    // background behind the text, clipped to the rectangle.
    EXPECT_GE(cell_.left, c.rect.left);
    EXPECT_GE(cell_.top, c.rect.top);
    EXPECT_LE(cell_.right, c.rect.right);
    EXPECT_LE(cell_.bottom, c.rect.bottom);
    EXPECT_EQ(cell_.top, c.rect.top);
    EXPECT_EQ(cell_.bottom, std::min(c.rect.top + cellHeight, c.rect.bottom));
    // Inside the cell every pixel is ink or paper: the background is a
    // box, not just the glyphs' surroundings.
    for (int y = cell_.top; y < cell_.bottom; ++y) {
        for (int x = cell_.left; x < cell_.right; ++x) {
            ASSERT_NE(surface_->Pixel(x, y), kUntouched) << x << "," << y;
        }
    }
    // Digits stand on the baseline; a round one (0, 3) may overshoot it by
    // the one row its hinted curve dips below.
    EXPECT_GE(ink_.bottom, c.rect.top + ascent);
    EXPECT_LE(ink_.bottom, c.rect.top + ascent + 1);
    EXPECT_LT(ink_.top, c.rect.top + ascent - cellHeight / 2);

    switch (c.edge) {
        case kLeftEdge:
            EXPECT_EQ(cell_.left, c.rect.left);
            EXPECT_LT(cell_.right, c.rect.right);
            break;
        case kRightEdge:
            EXPECT_EQ(cell_.right, c.rect.right);
            EXPECT_GT(cell_.left, c.rect.left);
            break;
        case kCentred: {
            const int leftGap = cell_.left - c.rect.left;
            const int rightGap = c.rect.right - cell_.right;
            EXPECT_GE(leftGap, 0);
            EXPECT_LE(std::abs(leftGap - rightGap), 1);
            break;
        }
        case kClippedRight:
            EXPECT_EQ(cell_.left, c.rect.left);
            EXPECT_EQ(cell_.right, c.rect.right);
            break;
    }
}

const plat::FontDescription kDigits{u"Arial", 124, 700};
const plat::FontDescription kLabels{u"Arial", 8, 700};

const FontCell kDigitsCell{kDigits, 124, 100};
const FontCell kLabelsCell{kLabels, 8, 6};
constexpr unsigned kDigitsLine = plat::kDtLeft | plat::kDtTop | plat::kDtSingleLine;
constexpr unsigned kLabelCentre = plat::kDtCenter | plat::kDtTop;
constexpr unsigned kLabelRight = plat::kDtRight | plat::kDtTop;

const TextCase kProgramTexts[] = {
    {"DigitsZero", kDigitsCell, u"00:00", {20, 6, 400, 135}, kDigitsLine, kLeftEdge},
    // The digit area of the dialog is 280 wide; five bold digits at 124
    // overhang it and are cut at its right side, as GDI cuts them.
    {"DigitsInDialogArea", kDigitsCell, u"12:34", {20, 6, 300, 135}, kDigitsLine, kClippedRight},
    {"DigitsRight", kDigitsCell, u"7", {0, 10, 300, 140}, plat::kDtRight, kRightEdge},
    {"MinuteLabel", kLabelsCell, u"10", {95, 50, 125, 60}, kLabelCentre, kCentred},
    {"DecadeLabel", kLabelsCell, u"40", {1, 100, 19, 113}, kLabelRight, kRightEdge},
    // The chart's 10-pixel label box: a three-digit minute overhangs it and
    // is cut on both sides.
    {"WideLabelInNarrowBox", kLabelsCell, u"120", {95, 50, 105, 60}, kLabelCentre, kClippedRight},
};

INSTANTIATE_TEST_SUITE_P(ProgramTexts, TextPlacementTest, testing::ValuesIn(kProgramTexts),
                         [](const testing::TestParamInfo<TextCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(TextFixture, TextWidthIsTheSumOfItsCharacters) {
    lnx::GlyphFont* font = graphics_.Fonts()->Find(kDigits);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->TextWidth(u"12:34"),
              font->TextWidth(u"12") + font->TextWidth(u":") + font->TextWidth(u"34"));
    // Liberation Sans has Arial's tabular digits: every digit is as wide.
    for (char16_t d = u'0'; d <= u'9'; ++d)
        EXPECT_EQ(font->TextWidth(std::u16string(1, d)), font->TextWidth(u"0")) << char(d);
}

TEST_F(TextFixture, GlyphsAreRenderedOnceAndRedrawnIdentically) {
    Draw(kDigits, u"12:34", {20, 6, 400, 135}, plat::kDtLeft);
    lnx::GlyphFont* font = graphics_.Fonts()->Find(kDigits);
    ASSERT_NE(font, nullptr);
    const int rendered = font->RenderedGlyphs();
    EXPECT_EQ(rendered, 5);
    std::vector<plat::Color> first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) first.push_back(surface_->Pixel(x, y));

    Draw(kDigits, u"12:34", {20, 6, 400, 135}, plat::kDtLeft);
    EXPECT_EQ(font->RenderedGlyphs(), rendered);
    std::size_t i = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(surface_->Pixel(x, y), first[i++]) << x << "," << y;
    EXPECT_EQ(graphics_.Fonts()->OpenFonts(), 1u);
}

// Part of a text drawn again in place: laid out as the whole, with pixels
// only where the clip is, and there the whole text's pixels.
TEST_F(TextFixture, AClippedTextDrawsTheWholeTextsPixelsOnlyWithinTheClip) {
    const plat::Rect rect{20, 6, 400, 135};
    const unsigned format = plat::kDtCenter | plat::kDtVCenter | plat::kDtSingleLine;
    Draw(kDigits, u"12:34", rect, format);
    std::vector<plat::Color> whole;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) whole.push_back(surface_->Pixel(x, y));

    const plat::Rect clip{150, 40, 260, 300};
    DrawWithin(kDigits, u"12:34", rect, format, clip);
    int inked = 0;
    std::size_t i = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x, ++i) {
            const bool inside =
                x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            const plat::Color expected = inside ? whole[i] : kUntouched;
            ASSERT_EQ(surface_->Pixel(x, y), expected) << x << "," << y;
            if (inside && expected == kInk) ++inked;
        }
    }
    EXPECT_GT(inked, 0) << "the clip holds part of a glyph";
}

TEST_F(TextFixture, RepeatedCharacterRepeatsItsInkOneAdvanceOn) {
    lnx::GlyphFont* font = graphics_.Fonts()->Find(kDigits);
    ASSERT_NE(font, nullptr);
    const int advance = font->TextWidth(u"1");
    Draw(kDigits, u"11", {0, 0, 400, 130}, plat::kDtLeft);
    for (int y = 0; y < 124; ++y)
        for (int x = 0; x < advance; ++x)
            ASSERT_EQ(surface_->Pixel(x, y), surface_->Pixel(x + advance, y)) << x << "," << y;
}

// Where a run of characters leaves ink, against the pixels: the run drawn
// on its own where its pen starts in the whole text (a left-aligned text's
// pen moves by the advances alone), or the whole text as placed.
struct InkCase {
    const char* name;
    plat::FontDescription font;
    std::u16string text;
    std::size_t first;
    std::size_t last;
    unsigned format;
};

class TextInkTest : public TextFixture, public testing::WithParamInterface<InkCase> {};

TEST_P(TextInkTest, IsTheBoxOfTheRunsPixels) {
    const InkCase& c = GetParam();
    const plat::Rect rect{20, 6, 400, 135};
    lnx::GlyphFont* font = graphics_.Fonts()->Find(c.font);
    ASSERT_NE(font, nullptr);
    const std::u16string run = c.text.substr(c.first, c.last - c.first);
    if (c.first == 0 && c.last == c.text.size()) {
        Draw(c.font, c.text, rect, c.format);
    } else {
        ASSERT_EQ(c.format & (plat::kDtCenter | plat::kDtRight), 0u) << "left-aligned only";
        const int pen = font->TextWidth(c.text.substr(0, c.first));
        Draw(c.font, run, {rect.left + pen, rect.top, rect.right, rect.bottom}, c.format);
    }

    lnx::LinuxSurface surface(kWidth, kHeight, kUntouched, graphics_.Counter(), graphics_.Fonts());
    const plat::Font object = graphics_.CreateFont(c.font);
    const plat::Selection selection = surface.Select(object);
    plat::Rect ink{1, 1, 0, 0};
    ASSERT_TRUE(surface.TextInk(c.text, rect, c.format, c.first, c.last, ink));
    if (ink_.Empty()) {
        EXPECT_TRUE(ink.right <= ink.left || ink.bottom <= ink.top) << "no ink, yet a box";
        return;
    }
    EXPECT_EQ(ink.left, ink_.left);
    EXPECT_EQ(ink.top, ink_.top);
    EXPECT_EQ(ink.right, ink_.right);
    EXPECT_EQ(ink.bottom, ink_.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TextInkTest,
    testing::Values(
        InkCase{"WholeTextCentred", kDigits, u"12:34", 0, 5,
                plat::kDtCenter | plat::kDtVCenter | plat::kDtSingleLine},
        InkCase{"LastDigit", kDigits, u"12:34", 4, 5, plat::kDtLeft | plat::kDtSingleLine},
        InkCase{"DigitAndColon", kDigits, u"12:34", 1, 3, plat::kDtLeft | plat::kDtSingleLine},
        InkCase{"LeadingPlus", kDigits, u"+00:00", 0, 1, plat::kDtLeft | plat::kDtSingleLine},
        InkCase{"SmallColon", kLabels, u"12:34", 2, 3, plat::kDtLeft | plat::kDtSingleLine},
        InkCase{"EmptyRun", kDigits, u"12:34", 3, 3, plat::kDtLeft | plat::kDtSingleLine},
        // Counted in UTF-16 units: the letter after a pair of surrogates.
        InkCase{"AfterASurrogatePair", kDigits, u"a\U0001D400b", 3, 4,
                plat::kDtLeft | plat::kDtSingleLine}),
    [](const testing::TestParamInfo<InkCase>& p) { return std::string(p.param.name); });

// FreeType's bitmaps run top-down with a pitch that may be negative; a
// glyph copied with the wrong sign or stride comes out mirrored or upside
// down. "L" is asymmetric both ways: its stem on the left, its foot at the
// bottom, nothing in the top right.
TEST_F(TextFixture, GlyphInkIsUprightAndNotMirrored) {
    Draw(kDigits, u"L", {10, 10, 400, 190}, plat::kDtLeft);
    ASSERT_FALSE(ink_.Empty());
    const int midX = (ink_.left + ink_.right) / 2;
    const int midY = (ink_.top + ink_.bottom) / 2;
    int quadrant[2][2] = {{0, 0}, {0, 0}};  // [bottom][right]
    for (int y = ink_.top; y < ink_.bottom; ++y)
        for (int x = ink_.left; x < ink_.right; ++x)
            if (surface_->Pixel(x, y) == kInk) ++quadrant[y >= midY][x >= midX];
    EXPECT_GT(quadrant[0][0], 0) << "no stem in the top left";
    EXPECT_EQ(quadrant[0][1], 0) << "ink in the top right";
    EXPECT_GT(quadrant[1][0], 0) << "no stem in the bottom left";
    EXPECT_GT(quadrant[1][1], 0) << "no foot in the bottom right";
}

// Pixel for pixel, a glyph's ink where its bitmap has coverage and the
// opaque cell's paper everywhere else in it, first column to last, first row
// to last: what the glyph loop writes a row at a time.
TEST_F(TextFixture, EachGlyphPixelIsInkExactlyWhereItsBitmapHasCoverage) {
    constexpr plat::Rect kRect{10, 10, 400, 190};
    Draw(kDigits, u"0", kRect, plat::kDtLeft | plat::kDtTop);
    lnx::GlyphFont* font = graphics_.Fonts()->Find(kDigits);
    ASSERT_NE(font, nullptr);
    const lnx::Glyph& glyph = font->GlyphFor(U'0');
    ASSERT_GT(glyph.width, 0);
    const int left = kRect.left + glyph.left;
    const int top = kRect.top + font->Ascent() - glyph.top;
    for (int row = 0; row < glyph.rows; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            const bool covered =
                glyph.ink[static_cast<std::size_t>(row * glyph.width + column)] != 0;
            ASSERT_EQ(surface_->Pixel(left + column, top + row), covered ? kInk : kPaper)
                << "column " << column << " of " << glyph.width << ", row " << row;
        }
    }
}

// The cache is keyed by size as well as face: the chart labels and the
// digits share a face and must not share glyphs.
TEST_F(TextFixture, EachHeightOfAFaceHasGlyphsOfItsOwn) {
    Draw(kLabels, u"8", {10, 10, 400, 190}, plat::kDtLeft);
    const int smallInk = ink_.bottom - ink_.top;
    Draw(kDigits, u"8", {10, 10, 400, 190}, plat::kDtLeft);
    const int largeInk = ink_.bottom - ink_.top;
    Draw(kLabels, u"8", {10, 10, 400, 190}, plat::kDtLeft);
    EXPECT_EQ(ink_.bottom - ink_.top, smallInk) << "the small 8 after the large one";
    EXPECT_GT(largeInk, 10 * smallInk / 2) << smallInk << " against " << largeInk;

    lnx::GlyphFont* small = graphics_.Fonts()->Find(kLabels);
    lnx::GlyphFont* large = graphics_.Fonts()->Find(kDigits);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_NE(small, large);
    EXPECT_LT(small->TextWidth(u"8"), large->TextWidth(u"8"));
    EXPECT_EQ(graphics_.Fonts()->OpenFonts(), 2u);
}

TEST_F(TextFixture, OneBitSurfaceTakesTextAsBlackOnWhite) {
    auto memory = std::make_unique<lnx::LinuxSurface>(10, 10, kUntouched, graphics_.Counter(),
                                                      graphics_.Fonts());
    std::unique_ptr<plat::Surface> mono = memory->CreateCompatibleSurface();
    const plat::Font font = graphics_.CreateFont(kLabels);
    const plat::Selection selection = mono->Select(font);
    mono->SetTextColor(plat::Rgb(20, 20, 20));
    mono->SetBkColor(plat::Rgb(250, 250, 250));
    mono->DrawText(u"8", {0, 0, 1, 1}, 0);
    // The stock bitmap's one pixel lies inside the cell and is either ink
    // or paper, each stored as pure black or white.
    const plat::Color pixel = mono->GetPixel(0, 0);
    EXPECT_TRUE(pixel == plat::Rgb(0, 0, 0) || pixel == plat::Rgb(255, 255, 255)) << pixel;
}

TEST(GlyphFontOpen, UnreadableOrNonFontFilesGiveNoFont) {
    lnx::FreeTypeLibrary library;
    ASSERT_TRUE(library.IsOpen());
    EXPECT_EQ(lnx::GlyphFont::Open(library, "/nonexistent/font.ttf", 12), nullptr);
    EXPECT_EQ(lnx::GlyphFont::Open(library, "/proc/self/status", 12), nullptr);
}

TEST(FontFilesInstalled, EveryFaceTheProgramUsesHasItsFile) {
    EXPECT_TRUE(lnx::MissingFontFiles().empty());
}

}  // namespace

namespace {

struct MissingCase {
    const char* name;
    std::vector<std::string> present;  // under the test's root
    std::vector<std::string> missing;
    std::vector<std::string> packages;  // named in the report
};

const std::string kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
const std::string kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

class MissingFontTest : public testing::TestWithParam<MissingCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvane-fonts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string root_;
};

TEST_P(MissingFontTest, ReportNamesTheFilesAndTheirPackages) {
    const MissingCase& c = GetParam();
    for (const std::string& file : c.present) {
        const std::filesystem::path path = root_ + file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    const std::vector<std::string> missing = lnx::MissingFontFiles(root_);
    EXPECT_EQ(missing, c.missing);
    const std::string report = lnx::MissingFontReport(missing);
    EXPECT_EQ(report.empty(), c.missing.empty());
    for (const std::string& file : c.missing) EXPECT_NE(report.find(file), std::string::npos);
    for (const std::string& package : c.packages)
        EXPECT_NE(report.find(package), std::string::npos) << package;
    for (const char* package : {"fonts-liberation2", "fonts-ipafont-gothic"}) {
        const bool named =
            std::find(c.packages.begin(), c.packages.end(), package) != c.packages.end();
        EXPECT_EQ(report.find(package) != std::string::npos, named) << package;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, MissingFontTest,
    testing::Values(MissingCase{"AllPresent", {kRegular, kBold, kGothic}, {}, {}},
                    MissingCase{"NonePresent",
                                {},
                                {kRegular, kBold, kGothic},
                                {"fonts-liberation2", "fonts-ipafont-gothic"}},
                    MissingCase{"BoldMissing", {kRegular, kGothic}, {kBold}, {"fonts-liberation2"}},
                    MissingCase{
                        "GothicMissing", {kRegular, kBold}, {kGothic}, {"fonts-ipafont-gothic"}}),
    [](const testing::TestParamInfo<MissingCase>& p) { return std::string(p.param.name); });

}  // namespace
