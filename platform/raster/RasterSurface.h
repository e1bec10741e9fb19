// A drawing surface over a software raster, drawing pixels as Windows GDI
// does (cosmetic one-pixel pens, opaque background mode). Every backend
// that is not GDI draws through it; a backend adds only its text and icons
// (DrawText, DrawIcon) and makes its own off-screen surfaces.
//
// Measured with GDI under Wine (memory DC over a 32-bit DIB):
// - A line lights its start point and stops before its end point; equal
//   points light nothing; the walk is Bresenham's with GDI's octant bias.
// - A dotted pen (PS_DOT, cosmetic) lights 3 pixels, then 3 gap pixels in
//   the background colour, and so on, counted along the major axis. The
//   pattern restarts at the start of every LineTo; a Rectangle border is one
//   closed outline whose pattern runs on from corner to corner.
// - Rectangle(l, t, r, b) is normalised first (swapped corners draw the same).
//   Its outline runs counter-clockwise from (r-1, t) to (l, t), (l, b-1),
//   (r-1, b-1) and back; the inside [l+1, r-1) x [t+1, b-1) takes the brush.
//   With r == l or b == t it draws nothing at all; with r == l + 1 it draws
//   one column of pen pixels (a dotted pen: the top pixel lit, the rest of
//   the column in the background colour, as the outline's way back down
//   and up overwrites it) and no brush.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Surface.h"
#include "platform/raster/DrawObjects.h"
#include "platform/raster/Raster.h"

namespace raster {

class RasterSurface : public plat::Surface {
public:
    ~RasterSurface() override;
    RasterSurface(const RasterSurface&) = delete;
    RasterSurface& operator=(const RasterSurface&) = delete;

    // plat::Surface
    std::uintptr_t SelectObject(const plat::GdiObject& object) override;
    void RestoreObject(std::uintptr_t token) override;
    plat::Color SetTextColor(plat::Color color) override;
    plat::Color SetBkColor(plat::Color color) override;
    plat::Color GetPixel(int x, int y) const override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void FillSolidRect(const plat::Rect& rect, plat::Color color) override;
    plat::Bitmap CreateCompatibleBitmap(int width, int height) override;
    // Copies pixels and the text and icon records that lie in the block.
    void BitBlt(int x, int y, int width, int height, plat::Surface& source, int sx,
                int sy) override;
    plat::DeviceScale Scale() const override { return scale_; }
    // Draws the drawing's pixels at this scale onto a raster of device
    // pixels; the accessors below (Pixel, Width...) speak device pixels.
    void SetScale(const plat::DeviceScale& scale) { scale_ = scale; }
    // A window's surface on a screen of another scale: new device pixels,
    // and the scale they have. The selected objects stay.
    void MovePixels(std::shared_ptr<Raster> pixels, const plat::DeviceScale& scale) {
        raster_ = std::move(pixels);
        scale_ = scale;
    }

    // The current raster (the selected bitmap of an off-screen surface).
    plat::Color Pixel(int x, int y) const { return raster_->Get(x, y); }
    void SetPixel(int x, int y, plat::Color color) { raster_->Set(x, y, color); }
    int Width() const { return raster_->Width(); }
    int Height() const { return raster_->Height(); }
    bool IsOffScreen() const { return offScreen_; }
    const std::shared_ptr<Raster>& SharedRaster() const { return raster_; }
    bool IsMonochrome() const { return raster_->Monochrome(); }

    int LineCount() const { return lineCount_; }
    int RectangleCount() const { return rectangleCount_; }
    int FillCount() const { return fillCount_; }
    int BitBltCount() const { return bitBltCount_; }

    plat::Color TextColor() const { return textColor_; }
    plat::Color BkColor() const { return bkColor_; }
    // The parameters of the selected object of a kind (the stock object's
    // when the program selected none).
    const DrawState& Selected(ObjectKind kind) const { return *Slot(kind); }
    // True when the selected object of that kind is the one the program made.
    bool IsSelected(const plat::GdiObject& object) const;
    // Makes GetPixel report nothing, as for a point another window covers.
    void SetPixelReadFails(bool fails) { pixelReadFails_ = fails; }
    // Misuse seen (restoring an unknown token, a bitmap into a window...).
    const std::vector<std::string>& Errors() const { return errors_; }

protected:
    // A window's surface over a raster of its own or shared with another
    // surface (a paint cycle draws on the same screen as the window).
    RasterSurface(std::shared_ptr<Raster> raster, std::shared_ptr<ObjectCounter> counter);
    // An off-screen surface holding GDI's stock one-pixel monochrome bitmap.
    explicit RasterSurface(std::shared_ptr<ObjectCounter> counter);

    Raster& CurrentRaster() { return *raster_; }
    const plat::FontDescription& CurrentFont() const { return font_->font; }
    const std::shared_ptr<ObjectCounter>& Counter() const { return counter_; }
    void ResetCounts();

private:
    std::shared_ptr<DrawState>& Slot(ObjectKind kind);
    const std::shared_ptr<DrawState>& Slot(ObjectKind kind) const;
    void Install(const std::shared_ptr<DrawState>& state);
    // Draws a polyline with the current pen; the dot pattern restarts at its
    // first point and runs on across its corners.
    void PenPolyline(const int* xs, const int* ys, int count, bool closed);
    void PlotPen(int x, int y, int& dashPosition);
    // Fills a run of a scaled stroke: the pen's colour, or the background
    // colour for a dotted pen's gap.
    void FillRun(const plat::Rect& run, bool lit);
    // The pixel part of BitBlt, row by row.
    void CopyPixels(int x, int y, int width, int height, const RasterSurface& from, int sx, int sy);

    std::shared_ptr<ObjectCounter> counter_;
    bool offScreen_ = false;
    plat::DeviceScale scale_;
    std::shared_ptr<Raster> raster_;
    std::shared_ptr<DrawState> pen_;
    std::shared_ptr<DrawState> brush_;
    std::shared_ptr<DrawState> font_;
    std::shared_ptr<DrawState> bitmap_;
    // Every object a token was handed out for; kept so a token never names
    // a recycled address.
    std::map<std::uintptr_t, std::shared_ptr<DrawState>> tokens_;
    plat::Color textColor_ = plat::Rgb(0, 0, 0);
    plat::Color bkColor_ = plat::Rgb(255, 255, 255);
    int x_ = 0;
    int y_ = 0;
    int lineCount_ = 0;
    int rectangleCount_ = 0;
    int fillCount_ = 0;
    int bitBltCount_ = 0;
    bool pixelReadFails_ = false;
    std::vector<std::string> errors_;
};

}  // namespace raster
