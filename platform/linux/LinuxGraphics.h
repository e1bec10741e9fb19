// Drawing objects for the Linux backend: the software raster's pens,
// brushes, fonts and bitmaps, and the font cache its surfaces draw text with.
#pragma once

#include <memory>

#include "platform/Surface.h"
#include "platform/linux/FontCache.h"
#include "platform/raster/DrawObjects.h"

namespace lnx {

class LinuxGraphics : public plat::Graphics {
public:
    LinuxGraphics()
        : counter_(std::make_shared<raster::ObjectCounter>()),
          fonts_(std::make_shared<FontCache>()) {}

    plat::Pen CreatePen(plat::PenStyle style, int width, plat::Color color) override;
    plat::Brush CreateSolidBrush(plat::Color color) override;
    plat::Font CreateFont(const plat::FontDescription& description) override;

    // Give these to a LinuxSurface so its bitmaps count here and its text
    // uses the same glyphs.
    const std::shared_ptr<raster::ObjectCounter>& Counter() const { return counter_; }
    const std::shared_ptr<FontCache>& Fonts() const { return fonts_; }

private:
    std::shared_ptr<raster::ObjectCounter> counter_;
    std::shared_ptr<FontCache> fonts_;
};

}  // namespace lnx
