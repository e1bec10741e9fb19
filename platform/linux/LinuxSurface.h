// The Linux backend's drawing surface: the shared software raster with
// real text from FreeType. Icons are left as records on the raster for the
// window to paint, since the icon's image belongs to the window's resources.
// On a scaled surface the glyphs are rendered at the scaled font size.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/linux/FontCache.h"
#include "platform/raster/RasterSurface.h"

namespace lnx {

class LinuxSurface : public raster::RasterSurface {
public:
    LinuxSurface(int width, int height, plat::Color fill,
                 std::shared_ptr<raster::ObjectCounter> counter, std::shared_ptr<FontCache> fonts);
    // A second surface over the same pixels (a paint cycle's).
    LinuxSurface(std::shared_ptr<raster::Raster> pixels,
                 std::shared_ptr<raster::ObjectCounter> counter, std::shared_ptr<FontCache> fonts);

    void DrawTextWithin(const plat::WString& text, const plat::Rect& rect, unsigned format,
                        const plat::Rect& clip) override;
    bool TextInk(const plat::WString& text, const plat::Rect& rect, unsigned format,
                 std::size_t first, std::size_t last, plat::Rect& ink) const override;
    bool TextWidth(const plat::WString& text, int& width) const override;
    void DrawIcon(int x, int y, plat::Icon icon) override;
    std::unique_ptr<plat::Surface> CreateCompatibleSurface() override;

private:
    LinuxSurface(std::shared_ptr<raster::ObjectCounter> counter, std::shared_ptr<FontCache> fonts);
    // The selected font at this surface's text scale.
    GlyphFont* ScaledFont() const;

    std::shared_ptr<FontCache> fonts_;
};

}  // namespace lnx
