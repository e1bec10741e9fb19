// The drawing surface and its drawing objects. Coordinates are pixels,
// origin top left, y down. A line covers its start point and stops just
// before its end point; a rectangle (l, t, r, b) covers x in [l, r) and
// y in [t, b), its one-pixel border in the current pen and its inside in the
// current brush. Text is drawn on an opaque background, and a dotted pen
// fills the gaps between its dots with the background colour.
#pragma once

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
