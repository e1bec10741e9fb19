// The speaker's display's text, colour, size and screen.
#include "view/SpeakerFace.h"

#include <algorithm>
#include <memory>

#include "platform/Messages.h"
#include "platform/Rects.h"

namespace {

constexpr plat::Color kGreen = plat::Rgb(30, 120, 0);  // the main display's digits
constexpr plat::Color kAmber = plat::Rgb(230, 140, 0);
constexpr plat::Color kRed = plat::Rgb(210, 0, 0);
// The chair's message: black, whatever the digits' colour.
constexpr plat::Color kMessageColor = plat::Rgb(0, 0, 0);

// Arial Bold's advances in 2048ths of an em (Liberation Sans Bold, which
// Linux draws with, has the same), and its Windows cell: ascent 1854 plus
// descent 434.
constexpr int kAscentUnits = 1854;
constexpr int kCellUnits = kAscentUnits + 434;
// The glyphs of the digits, the colon and the plus reach at most this far
// above and below the baseline: Arial's digits are 1466 high and its round
// ones dip 25 below (Liberation Sans Bold's 1430 and 23).
constexpr int kInkAboveUnits = 1466;
constexpr int kInkBelowUnits = 25;
// A glyph hinted to whole pixels reaches up to a pixel and a quarter past
// its outline, and the baseline is rounded: this much more up and down.
constexpr int kInkSlackPixels = 3;
constexpr int kDigitAdvance = 1139;
constexpr int kColonAdvance = 682;
constexpr int kPlusAdvance = 1196;
// The text takes at most this share (in percent) of the width and height,
// so the digits never touch the window's edges.
constexpr int kFillPercent = 92;
// With a message, it takes this share (in percent) of the height, below
// the digits, which keep the rest.
constexpr int kMessagePercent = 28;
// A message is measured at this cell height, then drawn at the one that fits.
constexpr int kMessageReferenceHeight = 100;

plat::WString TwoDigits(std::int64_t value) {
    plat::WString text;
    if (value < 10) text.push_back(u'0');
    plat::WString digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    return text + digits;
}

plat::WString MinutesSeconds(std::int64_t minutes, std::int64_t seconds) {
    return TwoDigits(minutes) + u":" + TwoDigits(seconds);
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

plat::Color SpeakerColor(SpeakerPhase phase) {
    switch (phase) {
        case SpeakerPhase::AfterFirst:
            return kAmber;
        case SpeakerPhase::AfterSecond:
            return kRed;
        case SpeakerPhase::BeforeFirst:
            break;
    }
    return kGreen;
}

bool AlarmSeconds(const plat::WString& text, std::int32_t& seconds) {
    if (text.size() != 5 || text[2] != u':') return false;
    for (int i : {0, 1, 3, 4}) {
        if (!IsDigit(text[i])) return false;
    }
    const int minutes = (text[0] - u'0') * 10 + (text[1] - u'0');
    const int secs = (text[3] - u'0') * 10 + (text[4] - u'0');
    if (secs > 59) return false;
    seconds = minutes * 60 + secs;
    return true;
}

SpeakerFace SpeakerFaceAt(std::int64_t elapsedSeconds, const plat::WString& ring1,
                          const plat::WString& ring2, bool countDown) {
    const std::int64_t elapsed = std::max<std::int64_t>(elapsedSeconds, 0);
    std::int32_t first = 0;
    std::int32_t second = 0;
    const bool firstIsTime = AlarmSeconds(ring1, first);
    const bool secondIsTime = AlarmSeconds(ring2, second);

    SpeakerFace face;
    if (secondIsTime && elapsed >= second) {
        face.phase = SpeakerPhase::AfterSecond;
    } else if (firstIsTime && elapsed >= first) {
        face.phase = SpeakerPhase::AfterFirst;
    }

    if (!countDown || !secondIsTime) {
        face.text = MinutesSeconds((elapsed / 60) % 60, elapsed % 60);
    } else if (elapsed < second) {
        const std::int64_t left = second - elapsed;
        face.text = MinutesSeconds(left / 60, left % 60);
    } else {
        const std::int64_t over = elapsed - second;
        face.text = MinutesSeconds(over / 60, over % 60);
        face.text.insert(face.text.begin(), u'+');
    }
    return face;
}

bool SpeakerFlashing(std::int64_t elapsedSeconds, const plat::WString& ring2, bool flash) {
    std::int32_t second = 0;
    if (!flash || !AlarmSeconds(ring2, second)) return false;
    return elapsedSeconds >= second && elapsedSeconds < second + kFlashSeconds;
}

bool SpeakerLitAt(std::int64_t elapsedSeconds, int millisecondsIntoSecond,
                  const plat::WString& ring2, bool flash) {
    if (millisecondsIntoSecond < 0) return true;
    return !SpeakerFlashing(elapsedSeconds, ring2, flash) || millisecondsIntoSecond < kFlashHalfMs;
}

namespace {

int AdvanceUnits(char16_t c) {
    return c == u':' ? kColonAdvance : (c == u'+' ? kPlusAdvance : kDigitAdvance);
}

std::int64_t TextUnits(const plat::WString& text) {
    std::int64_t advance = 0;
    for (char16_t c : text) advance += AdvanceUnits(c);
    return advance;
}

// A text drawn at one cell height, its characters' left edges estimated
// from the advances: the rendered advances are rounded to whole pixels.
struct TextSpan {
    std::int64_t left = 0;
    std::int64_t right = 0;
};

TextSpan EstimatedSpan(const plat::WString& text, std::size_t first, std::size_t last, int width,
                       int cellHeight) {
    const std::int64_t whole = TextUnits(text) * cellHeight / kCellUnits;
    const std::int64_t origin = (width - whole) / 2;
    std::int64_t before = 0;
    for (std::size_t i = 0; i < first; ++i) before += AdvanceUnits(text[i]);
    std::int64_t through = before;
    for (std::size_t i = first; i < last; ++i) through += AdvanceUnits(text[i]);
    return {origin + before * cellHeight / kCellUnits, origin + through * cellHeight / kCellUnits};
}

// Texts of the same advances at every place put their unchanged characters
// on the same pixels; only the run of characters that differ needs drawing.
// Where the advances differ, the whole texts move.
struct ChangedRun {
    bool sameAdvances = false;
    std::size_t first = 0;
    std::size_t last = 0;
};

ChangedRun FindChangedRun(const plat::WString& before, const plat::WString& now) {
    ChangedRun run{before.size() == now.size(), now.size(), 0};
    for (std::size_t i = 0; run.sameAdvances && i < now.size(); ++i) {
        if (AdvanceUnits(before[i]) != AdvanceUnits(now[i])) run.sameAdvances = false;
        if (before[i] != now[i]) {
            run.first = std::min(run.first, i);
            run.last = i + 1;
        }
    }
    return run;
}

constexpr unsigned kFaceFormat = plat::kDtCenter | plat::kDtVCenter | plat::kDtSingleLine;

plat::Font FaceFont(plat::Graphics& graphics, const plat::WString& text, int width, int height) {
    return graphics.CreateFont({u"Arial", SpeakerFontHeight(text, width, height), 700});
}

// Where the surface cannot measure: a wide character as wide as the cell
// is high, any other at most six tenths of it.
int EstimatedMessageWidth(const plat::WString& text, int cellHeight) {
    std::int64_t width = 0;
    for (const char16_t c : text) width += c >= 0x2E80 ? cellHeight : cellHeight * 6 / 10;
    return static_cast<int>(std::min<std::int64_t>(width, 1 << 30));
}

// The message's font at the size that fits area (in the surface's pixels).
plat::Font MessageFont(plat::Graphics& graphics, plat::Surface& surface, const plat::WString& text,
                       const plat::Rect& area) {
    int width = 0;
    {
        const plat::Font reference =
            graphics.CreateFont({kMessageFace, kMessageReferenceHeight, 400});
        const plat::Selection selection = surface.Select(reference);
        if (!surface.TextWidth(text, width))
            width = EstimatedMessageWidth(text, kMessageReferenceHeight);
    }
    const int height = SpeakerMessageHeight(width, kMessageReferenceHeight, area.right - area.left,
                                            area.bottom - area.top);
    return graphics.CreateFont({kMessageFace, height, 400});
}

}  // namespace

SpeakerAreas SpeakerAreasFor(int width, int height, bool withMessage) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (!withMessage)
        return {plat::Rect{0, 0, width, height}, plat::Rect{0, height, width, height}};
    const int split = height - height * kMessagePercent / 100;
    return {plat::Rect{0, 0, width, split}, plat::Rect{0, split, width, height}};
}

int SpeakerMessageHeight(int widthAtReference, int referenceHeight, int width, int height) {
    if (width <= 0 || height <= 0 || referenceHeight <= 0) return 1;
    const std::int64_t byHeight = static_cast<std::int64_t>(height) * kFillPercent / 100;
    std::int64_t byWidth = byHeight;
    if (widthAtReference > 0) {
        // Advances grow with the cell height, give or take a pixel each for
        // rounding: the margin of the fill keeps them inside.
        byWidth = static_cast<std::int64_t>(width) * kFillPercent * referenceHeight /
                  (100 * static_cast<std::int64_t>(widthAtReference));
    }
    return static_cast<int>(std::max<std::int64_t>(1, std::min(byWidth, byHeight)));
}

int SpeakerFontHeight(const plat::WString& text, int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    std::int64_t advance = TextUnits(text);
    if (advance == 0) advance = kDigitAdvance;
    // The cell height whose text is as wide as the usable width.
    const std::int64_t byWidth =
        static_cast<std::int64_t>(width) * kFillPercent * kCellUnits / (100 * advance);
    const std::int64_t byHeight = static_cast<std::int64_t>(height) * kFillPercent / 100;
    return static_cast<int>(std::max<std::int64_t>(1, std::min(byWidth, byHeight)));
}

plat::Rect SpeakerChangeBox(const SpeakerFace& before, const SpeakerFace& now, int width,
                            int height) {
    const plat::Rect whole{0, 0, std::max(width, 0), std::max(height, 0)};
    if (width <= 0 || height <= 0 || before == now) return plat::Rect{};
    if (before.message != now.message) return whole;
    // The digits' own area: the message below it stays as it was.
    height = SpeakerAreasFor(width, height, !now.message.empty()).digits.bottom;
    const int cell = SpeakerFontHeight(now.text, width, height);
    if (SpeakerColor(before.phase) != SpeakerColor(now.phase) || before.lit != now.lit ||
        SpeakerFontHeight(before.text, width, height) != cell) {
        return whole;
    }
    const ChangedRun run = FindChangedRun(before.text, now.text);
    TextSpan span;
    if (run.sameAdvances) {
        span = EstimatedSpan(now.text, run.first, run.last, width, cell);
    } else {
        const TextSpan a = EstimatedSpan(before.text, 0, before.text.size(), width, cell);
        const TextSpan b = EstimatedSpan(now.text, 0, now.text.size(), width, cell);
        span = {std::min(a.left, b.left), std::max(a.right, b.right)};
    }
    // Each rendered advance may be a pixel or two off its share of the
    // cell, and a hinted glyph may reach a little past the outline's box.
    const std::int64_t margin =
        cell / 64 + 2 * static_cast<std::int64_t>(std::max(before.text.size(), now.text.size())) +
        2;
    // Up and down, the cell is placed exactly and the rest of it is the
    // background in both faces: only the glyphs' rows need drawing. Every row
    // more is drawn, and handed to the screen, once more each second.
    const std::int64_t baseline = (height - cell) / 2 + kAscentUnits * cell / kCellUnits;
    const std::int64_t inkTop = baseline - kInkAboveUnits * cell / kCellUnits - kInkSlackPixels;
    const std::int64_t inkBottom =
        baseline + (kInkBelowUnits * cell + kCellUnits - 1) / kCellUnits + kInkSlackPixels;
    auto clamp = [](std::int64_t v, int limit) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit));
    };
    return plat::Rect{clamp(span.left - margin, width), clamp(inkTop, height),
                      clamp(span.right + margin, width), clamp(inkBottom, height)};
}

plat::Rect SpeakerRedrawBox(plat::Graphics& graphics, plat::Surface& surface,
                            const plat::Rect& client, const SpeakerFace& before,
                            const SpeakerFace& now) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const plat::Rect box = SpeakerChangeBox(before, now, width, height);
    if (plat::IsEmpty(box) || (box.right - box.left == width && box.bottom - box.top == height)) {
        return box;
    }
    // The same colour and size here: a pixel changes only where the old or
    // the new characters leave ink. Their side bearings and the slack the
    // estimate keeps for rounding and hinting are about a quarter of the box
    // the advances give, drawn and handed to the screen every second.
    const ChangedRun run = FindChangedRun(before.text, now.text);
    const std::size_t first = run.sameAdvances ? run.first : 0;
    const std::size_t lastBefore = run.sameAdvances ? run.last : before.text.size();
    const std::size_t lastNow = run.sameAdvances ? run.last : now.text.size();
    const plat::Rect digits = plat::Offset(
        SpeakerAreasFor(width, height, !now.message.empty()).digits, client.left, client.top);
    const plat::Font font = FaceFont(graphics, now.text, width, digits.bottom - digits.top);
    const plat::Selection fontSelection = surface.Select(font);
    plat::Rect inkBefore;
    plat::Rect inkNow;
    if (!surface.TextInk(before.text, digits, kFaceFormat, first, lastBefore, inkBefore) ||
        !surface.TextInk(now.text, digits, kFaceFormat, first, lastNow, inkNow)) {
        return box;
    }
    const plat::Rect ink =
        plat::Offset(plat::BoundingUnion(inkBefore, inkNow), -client.left, -client.top);
    const plat::Rect narrowed = plat::Intersection(box, ink);
    return plat::IsEmpty(narrowed) ? plat::Rect{} : narrowed;
}

void DrawSpeakerFace(plat::Graphics& graphics, plat::Surface& surface, const plat::Rect& client,
                     const SpeakerFace& face, plat::Color background) {
    DrawSpeakerFacePart(graphics, surface, client, face, background,
                        plat::Rect{0, 0, client.right - client.left, client.bottom - client.top});
}

void DrawSpeakerFacePart(plat::Graphics& graphics, plat::Surface& surface, const plat::Rect& client,
                         const SpeakerFace& face, plat::Color background, const plat::Rect& box) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    const int left = std::max(box.left, 0);
    const int top = std::max(box.top, 0);
    const int right = std::min(box.right, width);
    const int bottom = std::min(box.bottom, height);
    if (left >= right || top >= bottom) return;
    const SpeakerAreas areas = SpeakerAreasFor(width, height, !face.message.empty());
    const plat::Rect part{left, top, right, bottom};
    const bool digitsInPart = face.lit && !plat::IsEmpty(plat::Intersection(areas.digits, part));
    const bool messageInPart =
        !face.message.empty() && !plat::IsEmpty(plat::Intersection(areas.message, part));
    const plat::Font font =
        FaceFont(graphics, face.text, width, areas.digits.bottom - areas.digits.top);
    // Both laid out in the whole client area's coordinates moved by origin.
    const auto drawTexts = [&](plat::Surface& target, int originX, int originY,
                               const plat::Rect& within) {
        if (digitsInPart) {
            target.SetTextColor(SpeakerColor(face.phase));
            const plat::Selection fontSelection = target.Select(font);
            target.DrawTextWithin(face.text, plat::Offset(areas.digits, originX, originY),
                                  kFaceFormat, within);
        }
        if (messageInPart) {
            const plat::Rect area = plat::Offset(areas.message, originX, originY);
            const plat::Font messageFont = MessageFont(graphics, target, face.message, area);
            target.SetTextColor(kMessageColor);
            const plat::Selection fontSelection = target.Select(messageFont);
            target.DrawTextWithin(face.message, area, kFaceFormat, within);
        }
    };
    if (surface.ShownOnlyWhenDone()) {
        // Nobody sees the emptied part before the digits are back in it:
        // drawn in place, the texts laid out in the whole client area and
        // kept within the part.
        const plat::Rect shown = plat::Offset(part, client.left, client.top);
        const plat::Color text = surface.SetTextColor(SpeakerColor(face.phase));
        const plat::Color back = surface.SetBkColor(background);
        surface.FillSolidRect(shown, background);
        drawTexts(surface, client.left, client.top, shown);
        surface.SetTextColor(text);
        surface.SetBkColor(back);
        return;
    }
    // Composed off-screen and copied in one block, so the window never
    // shows the emptied area between the fill and the digits. The texts are
    // laid out in the whole client area, moved so the part's corner is the
    // bitmap's: its pixels are those of the whole face, whatever the part.
    std::unique_ptr<plat::Surface> memory = surface.CreateCompatibleSurface();
    const plat::Bitmap bitmap = surface.CreateCompatibleBitmap(right - left, bottom - top);
    const plat::Selection bitmapSelection = memory->Select(bitmap);
    const plat::Rect all{0, 0, right - left, bottom - top};
    memory->FillSolidRect(all, background);
    drawTexts(*memory, -left, -top, all);
    surface.BitBlt(client.left + left, client.top + top, right - left, bottom - top, *memory, 0, 0);
}

namespace {

bool Holds(const plat::Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

const plat::Screen* ChooseScreen(const std::vector<plat::Screen>& screens,
                                 const plat::WString& rememberedName,
                                 const plat::Rect& rememberedRect) {
    if (screens.empty()) return nullptr;
    if (!rememberedName.empty()) {
        for (const plat::Screen& screen : screens) {
            if (screen.name == rememberedName) return &screen;
        }
    }
    const int cx = rememberedRect.left + (rememberedRect.right - rememberedRect.left) / 2;
    const int cy = rememberedRect.top + (rememberedRect.bottom - rememberedRect.top) / 2;
    if (rememberedRect.right > rememberedRect.left && rememberedRect.bottom > rememberedRect.top) {
        for (const plat::Screen& screen : screens) {
            if (Holds(screen.geometry, cx, cy)) return &screen;
        }
    }
    return &screens.front();
}

plat::Rect PlaceOnScreen(const plat::Screen& screen, const plat::Rect& rememberedRect) {
    const plat::Rect& s = screen.geometry;
    const int width = rememberedRect.right - rememberedRect.left;
    const int height = rememberedRect.bottom - rememberedRect.top;
    constexpr int kMinimum = 40;
    if (width >= kMinimum && height >= kMinimum && rememberedRect.left >= s.left &&
        rememberedRect.top >= s.top && rememberedRect.right <= s.right &&
        rememberedRect.bottom <= s.bottom) {
        return rememberedRect;
    }
    const int w = (s.right - s.left) / 2;
    const int h = (s.bottom - s.top) / 2;
    const int left = s.left + (s.right - s.left - w) / 2;
    const int top = s.top + (s.bottom - s.top - h) / 2;
    return plat::Rect{left, top, left + w, top + h};
}
