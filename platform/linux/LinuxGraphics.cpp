// Implements LinuxGraphics.
#include "platform/linux/LinuxGraphics.h"

namespace lnx {

plat::Pen LinuxGraphics::CreatePen(plat::PenStyle style, int width, plat::Color color) {
    return plat::Pen(std::make_unique<raster::PenObject>(style, width, color, counter_));
}

plat::Brush LinuxGraphics::CreateSolidBrush(plat::Color color) {
    return plat::Brush(std::make_unique<raster::BrushObject>(color, counter_));
}

plat::Font LinuxGraphics::CreateFont(const plat::FontDescription& description) {
    // Opened now rather than at the first text, so the glyph cache is warm
    // and shared by every font object with the same request.
    fonts_->Find(description);
    return plat::Font(std::make_unique<raster::FontObject>(description, counter_));
}

}  // namespace lnx
