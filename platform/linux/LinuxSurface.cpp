// Implements LinuxSurface.
#include "platform/linux/LinuxSurface.h"

#include <utility>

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

LinuxSurface::LinuxSurface(std::shared_ptr<raster::ObjectCounter> counter,
                           std::shared_ptr<FontCache> fonts)
    : RasterSurface(std::move(counter)), fonts_(std::move(fonts)) {}

void LinuxSurface::DrawTextWithin(const plat::WString& text, const plat::Rect& rect,
                                  unsigned format, const plat::Rect& clip) {
    GlyphFont* font = fonts_->Find(CurrentFont());
    // Without its font file the text is left out; start-up has said which
    // file is missing.
    if (font == nullptr) return;
    DrawTextOnRaster(CurrentRaster(), *font, text, rect, format,
                     TextColors{TextColor(), BkColor()}, clip);
}

bool LinuxSurface::TextInk(const plat::WString& text, const plat::Rect& rect, unsigned format,
                           std::size_t first, std::size_t last, plat::Rect& ink) const {
    GlyphFont* font = fonts_->Find(CurrentFont());
    if (font == nullptr) return false;
    ink = TextInkOnRaster(*font, text, rect, format, first, last);
    return true;
}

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
        if (call.x == x && call.y == y) {
            call.icon = icon;
            return;
        }
    }
    icons.push_back(raster::IconCall{x, y, icon, false});
}

std::unique_ptr<plat::Surface> LinuxSurface::CreateCompatibleSurface() {
    return std::unique_ptr<plat::Surface>(new LinuxSurface(Counter(), fonts_));
}

}  // namespace lnx
