// The drawing surface and its drawing objects. Coordinates are pixels,
// origin top left, y down. A line covers its start point and stops just
// before its end point; a rectangle (l, t, r, b) covers x in [l, r) and
// y in [t, b), its one-pixel border in the current pen and its inside in the
// current brush. Text is drawn on an opaque background, and a dotted pen
// fills the gaps between its dots with the background colour.
//
// Those pixels are the drawing's own: a client area of 642 x 352 on a
// 96-dpi screen. A surface on a scaled screen maps them to its device
// pixels (DeviceScale below); the program draws the same calls at any scale.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Types.h"

namespace plat {

// A backend's handle to one pen, brush, font or bitmap. Deleting it deletes
// the underlying handle.
class DrawObject {
public:
    virtual ~DrawObject() = default;
};

// Owning wrapper for a drawing object. Empty until created; copying is
// deleted so a handle is never freed twice.
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(std::unique_ptr<DrawObject> object) : object_(std::move(object)) {}
    GdiObject(GdiObject&&) noexcept = default;
    GdiObject& operator=(GdiObject&&) noexcept = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    bool HasHandle() const { return object_ != nullptr; }
    const DrawObject* Get() const { return object_.get(); }

private:
    std::unique_ptr<DrawObject> object_;
};

class Pen : public GdiObject {
    using GdiObject::GdiObject;
};
class Brush : public GdiObject {
    using GdiObject::GdiObject;
};
class Font : public GdiObject {
    using GdiObject::GdiObject;
};
class Bitmap : public GdiObject {
    using GdiObject::GdiObject;
};

enum class PenStyle { Solid, Dotted };

// A font request; every attribute not named here is zero.
struct FontDescription {
    WString face;
    int height = 0;
    int weight = 0;
};

// The client area the drawing is laid out for, in its own pixels.
constexpr int kLayoutWidth = 642;
constexpr int kLayoutHeight = 352;

// How a surface's pixels become device pixels. Each axis has its own scale,
// the real client area against the layout's, because a dialog's controls do
// not grow by the same factor both ways (at 144 dpi 918 x 553 is 1.43 x
// 1.57). An edge goes to the device pixel at or before its exact place, so
// the pixels of the drawing are floor(scale) or ceil(scale) device pixels
// wide and 500 of them
// stay in step with the layout; a line or a rectangle's border is
// round(scale) device pixels thick wherever it lies, so equal lines stay
// equal; text is laid out at one size for both axes, the smaller scale's, so
// glyphs keep their shape. Scale 1 is the identity, pixel for pixel.
struct DeviceScale {
    double x = 1.0;
    double y = 1.0;

    // The scale of a client area of deviceWidth x deviceHeight that holds a
    // drawing laid out for width x height.
    static DeviceScale ForClient(int deviceWidth, int deviceHeight, int width = kLayoutWidth,
                                 int height = kLayoutHeight) {
        if (width <= 0 || height <= 0 || deviceWidth <= 0 || deviceHeight <= 0) return {};
        return DeviceScale{static_cast<double>(deviceWidth) / width,
                           static_cast<double>(deviceHeight) / height};
    }
    bool IsOne() const { return x == 1.0 && y == 1.0; }
    int DeviceX(int px) const { return Edge(px, x); }
    int DeviceY(int py) const { return Edge(py, y); }
    // Thickness of a vertical line (across x) and of a horizontal one.
    int StrokeWidth() const { return Stroke(x); }
    int StrokeHeight() const { return Stroke(y); }
    double TextScale() const { return std::min(x, y); }
    // A font's requested height (a cell height, or an em height when
    // negative) at the text scale.
    int TextHeight(int height) const { return static_cast<int>(std::lround(height * TextScale())); }
    Rect DeviceRect(const Rect& r) const {
        return Rect{DeviceX(r.left), DeviceY(r.top), DeviceX(r.right), DeviceY(r.bottom)};
    }
    // The smallest rectangle of the drawing's pixels that covers a rectangle
    // of device pixels.
    Rect DrawingRect(const Rect& device) const {
        return Rect{Back(device.left, x, false), Back(device.top, y, false),
                    Back(device.right, x, true), Back(device.bottom, y, true)};
    }

private:
    // Down, not to the nearest: the system places a dialog's controls from
    // rounded dialog units, and a control that begins at a layout pixel
    // (the label under the waveform box) may begin up to a device pixel
    // before that pixel's exact place; the drawing ends there, not after.
    // The tiny addition keeps an exact product (642 x 963 / 642) whole.
    static int Edge(int v, double s) { return static_cast<int>(std::floor(v * s + 1e-9)); }
    static int Stroke(double s) { return std::max(1, static_cast<int>(std::lround(s))); }
    // The drawing edge at or before (or at or after, up) a device edge.
    static int Back(int device, double s, bool up) {
        int v = static_cast<int>(std::floor(device / s));
        while (Edge(v + 1, s) <= device) ++v;
        while (Edge(v, s) > device) --v;
        if (up && Edge(v, s) < device) ++v;
        return v;
    }
};

class Surface;

// Restores the object that was selected before, when it goes out of scope.
// Declare it after the object it selects, so the selection ends first.
class Selection {
public:
    Selection(Surface* surface, std::uintptr_t previous) : surface_(surface), previous_(previous) {}
    Selection(Selection&& other) noexcept : surface_(other.surface_), previous_(other.previous_) {
        other.surface_ = nullptr;
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    Selection& operator=(Selection&&) = delete;
    ~Selection();

private:
    Surface* surface_;
    std::uintptr_t previous_;
};

class Surface {
public:
    virtual ~Surface() = default;

    // Selects an object and returns a token for the one it replaced.
    virtual std::uintptr_t SelectObject(const GdiObject& object) = 0;
    // Puts back the object a token names.
    virtual void RestoreObject(std::uintptr_t token) = 0;

    // A pen stays selected; the program's pens outlive every surface use.
    void SelectPen(const Pen& pen) { SelectObject(pen); }
    [[nodiscard]] Selection Select(const GdiObject& object) {
        return Selection(this, SelectObject(object));
    }

    virtual Color SetTextColor(Color color) = 0;     // returns the previous colour
    virtual Color SetBkColor(Color color) = 0;       // returns the previous colour
    virtual Color GetPixel(int x, int y) const = 0;  // kInvalidColor when unknown
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // Fills with a colour, which also becomes the background colour.
    virtual void FillSolidRect(const Rect& rect, Color color) = 0;
    // Draws one line of text in the current font and colours, clipped to rect.
    void DrawText(const WString& text, const Rect& rect, unsigned format) {
        DrawTextWithin(text, rect, format, rect);
    }
    // As DrawText, laid out in rect, and drawn only where rect and clip
    // meet: part of a text drawn again in place.
    virtual void DrawTextWithin(const WString& text, const Rect& rect, unsigned format,
                                const Rect& clip) = 0;
    // Where the glyphs of text[first, last) (UTF-16 units) leave ink when
    // the text is drawn in rect with format in the selected font: ink is
    // their bounding box, empty when they leave none. False when the surface
    // cannot tell; a caller then keeps to the characters' whole cells.
    virtual bool TextInk(const WString& /*text*/, const Rect& /*rect*/, unsigned /*format*/,
                         std::size_t /*first*/, std::size_t /*last*/, Rect& /*ink*/) const {
        return false;
    }
    // The width text takes in the selected font as DrawText lays it out
    // (the sum of its advances). False when the surface cannot tell.
    virtual bool TextWidth(const WString& /*text*/, int& /*width*/) const { return false; }
    virtual void DrawIcon(int x, int y, Icon icon) = 0;

    // An off-screen surface like this one, released when the pointer goes.
    virtual std::unique_ptr<Surface> CreateCompatibleSurface() = 0;
    virtual Bitmap CreateCompatibleBitmap(int width, int height) = 0;
    // Copies width x height pixels from source at (sx, sy) to (x, y), unchanged.
    virtual void BitBlt(int x, int y, int width, int height, Surface& source, int sx, int sy) = 0;

    // True when the screen is given what was drawn only after the paint or
    // message that drew it: an area may then be emptied and drawn again in
    // place, unseen, with no off-screen bitmap to compose it in first.
    virtual bool ShownOnlyWhenDone() const { return false; }

    // How this surface maps the drawing's pixels to its device's; an
    // off-screen surface and its bitmaps take the scale of the surface
    // they were made from.
    virtual DeviceScale Scale() const { return {}; }
};

inline Selection::~Selection() {
    if (surface_ != nullptr) surface_->RestoreObject(previous_);
}

// Creates drawing objects that need no surface.
class Graphics {
public:
    virtual ~Graphics() = default;
    virtual Pen CreatePen(PenStyle style, int width, Color color) = 0;
    virtual Brush CreateSolidBrush(Color color) = 0;
    virtual Font CreateFont(const FontDescription& description) = 0;
};

}  // namespace plat
