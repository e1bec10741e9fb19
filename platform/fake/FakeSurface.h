// The fake's drawing surface: the shared software raster's GDI pixel rules,
// with texts and icons recorded instead of rasterised, so tests can say
// which text was drawn where, in which font and colours.
#pragma once

#include <memory>
#include <vector>

#include "platform/fake/FakeDrawObjects.h"
#include "platform/fake/Raster.h"
#include "platform/raster/RasterSurface.h"

namespace fake {

class FakeSurface : public raster::RasterSurface {
public:
    // A window's surface of the given size. Objects it creates (bitmaps,
    // off-screen surfaces) are counted in counter when one is given.
    FakeSurface(int width, int height, plat::Color fill,
                std::shared_ptr<ObjectCounter> counter = nullptr);
    // A second surface over the same pixels, as a paint cycle's device
    // context draws on the same screen as the window's own one.
    FakeSurface(std::shared_ptr<Raster> raster, std::shared_ptr<ObjectCounter> counter);

    // Half the font's height for a character below U+2E80, the whole height
    // for a wide one above it: a rule of its own the tests can count on.
    bool TextWidth(const plat::WString& text, int& width) const override;
    void DrawTextWithin(const plat::WString& text, const plat::Rect& rect, unsigned format,
                        const plat::Rect& clip) override;
    void DrawIcon(int x, int y, plat::Icon icon) override;
    std::unique_ptr<plat::Surface> CreateCompatibleSurface() override;

    // Texts and icons drawn into the current raster, in order, including
    // those copied in by BitBlt.
    const std::vector<TextCall>& TextCalls() const { return SharedRaster()->texts; }
    const std::vector<IconCall>& IconCalls() const { return SharedRaster()->icons; }
    // Icons drawn through this surface itself.
    const std::vector<IconCall>& DrawnIcons() const { return drawnIcons_; }
    // Clears the counters and the text and icon records; pixels stay.
    void ClearRecords();
    // As a window that hands its pixels to the screen after each message.
    void SetShownOnlyWhenDone(bool shownOnlyWhenDone) { shownOnlyWhenDone_ = shownOnlyWhenDone; }
    bool ShownOnlyWhenDone() const override { return shownOnlyWhenDone_; }

private:
    struct OffScreenTag {};
    FakeSurface(OffScreenTag, std::shared_ptr<ObjectCounter> counter);

    std::shared_ptr<ObjectCounter> counter_;
    std::vector<IconCall> drawnIcons_;
    bool shownOnlyWhenDone_ = false;
};

}  // namespace fake
