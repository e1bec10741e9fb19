// Implements LinuxSurface.
#include "platform/linux/LinuxSurface.h"

#include <utility>

#include "platform/Rects.h"
#include "platform/linux/TextRaster.h"

namespace lnx {

LinuxSurface::LinuxSurface(int width, int height, plat::Color fill,
                           std::shared_ptr<raster::ObjectCounter> counter,
                           std::shared_ptr<FontCache> fonts)
    : LinuxSurface(std::make_shared<raster::Raster>(width, height, fill), std::move(counter),
                   std::move(fonts)) {}

LinuxSurface::LinuxSurface(std::shared_ptr<raster::Raster> pixels,
                           std::shared_ptr<raster::ObjectCounter> counter,
                           std::shared_ptr<FontCache> fonts)
    : RasterSurface(std::move(pixels), std::move(counter)), fonts_(std::move(fonts)) {}

// Starts without pixels of its own from here, unlike the public constructors;
// CreateCompatibleSurface uses it for memory surfaces.
LinuxSurface::LinuxSurface(std::shared_ptr<raster::ObjectCounter> counter,
                           std::shared_ptr<FontCache> fonts)
    : RasterSurface(std::move(counter)), fonts_(std::move(fonts)) {}

// Gives null when the font cannot be found, which both callers check before drawing or measuring.
GlyphFont* LinuxSurface::ScaledFont() const {
    const plat::DeviceScale scale = Scale();
    if (scale.IsOne()) return fonts_->Find(CurrentFont());
    // Rendered by FreeType at the device's size, never enlarged afterwards.
    plat::FontDescription scaled = CurrentFont();
    // Only the height changes; the rest of the description is passed on as selected, and fonts_
    // looks the result up as a request of its own.
    scaled.height = scale.TextHeight(scaled.height);
    return fonts_->Find(scaled);
}

void LinuxSurface::DrawTextWithin(const plat::WString& text, const plat::Rect& rect,
                                  unsigned format, const plat::Rect& clip) {
    GlyphFont* font = ScaledFont();
    // Without its font file the text is left out; start-up has said which
    // file is missing.
    if (font == nullptr) return;
    const plat::DeviceScale scale = Scale();
    // The glyphs already have device size, so both rectangles must be converted too, or text and
    // box would no longer match.
    DrawTextOnRaster(CurrentRaster(), *font, text, scale.DeviceRect(rect), format,
                     TextColors{TextColor(), BkColor()}, scale.DeviceRect(clip));
}

// False means there is no font and leaves ink as it was; true may still come with an empty ink.
// Measuring uses the same font and device rectangle as DrawTextWithin, so the two agree.
bool LinuxSurface::TextInk(const plat::WString& text, const plat::Rect& rect, unsigned format,
                           std::size_t first, std::size_t last, plat::Rect& ink) const {
    GlyphFont* font = ScaledFont();
    if (font == nullptr) return false;
    const plat::DeviceScale scale = Scale();
    ink = TextInkOnRaster(*font, text, scale.DeviceRect(rect), format, first, last);
    // The ink was measured in device pixels and goes back to drawing units; an empty rectangle is
    // left as it is.
    if (!scale.IsOne() && !plat::IsEmpty(ink)) ink = scale.DrawingRect(ink);
    return true;
}

// Uses the selected font without the scale, so the width is in drawing units and does not change
// with the device.
bool LinuxSurface::TextWidth(const plat::WString& text, int& width) const {
    GlyphFont* font = fonts_->Find(CurrentFont());
    if (font == nullptr) return false;
    width = TextWidthOnRaster(*font, text);
    return true;
}

void LinuxSurface::DrawIcon(int x, int y, plat::Icon icon) {
    // One record per place: the window repaints its icon for as long as it
    // lives, and the list must not grow with every paint.
    std::vector<raster::IconCall>& icons = CurrentRaster().icons;
    for (raster::IconCall& call : icons) {
        // A new icon at a known place takes over the old record, which keeps its position in the
        // list and its last field.
        if (call.x == x && call.y == y) {
            call.icon = icon;
            return;
        }
    }
    icons.push_back(raster::IconCall{x, y, icon, false});
}

std::unique_ptr<plat::Surface> LinuxSurface::CreateCompatibleSurface() {
    // The constructor is private, so std::make_unique cannot call it. The scale is copied
    // afterwards so that text drawn in memory has the same size as on this surface.
    auto memory = std::unique_ptr<LinuxSurface>(new LinuxSurface(Counter(), fonts_));
    memory->SetScale(Scale());
    return memory;
}

}  // namespace lnx
