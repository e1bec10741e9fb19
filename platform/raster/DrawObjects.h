// Pens, brushes, fonts and bitmaps for the software raster: drawing objects
// that carry their parameters, so a surface can draw with them and a test
// can read them back, and that count themselves so leaks can be seen.
#pragma once

#include <atomic>
#include <memory>

#include "platform/Surface.h"
#include "platform/raster/Raster.h"

namespace raster {

enum class ObjectKind { Pen, Brush, Font, Bitmap };

// Shared by a backend's graphics factory and every surface drawing for it.
struct ObjectCounter {
    virtual ~ObjectCounter() = default;
    std::atomic<int> objects{0};
    std::atomic<int> surfaces{0};  // off-screen surfaces alive
};

// What a selected object means to a surface. A surface keeps its own
// reference, so deleting a selected object (as GDI allows) never dangles.
struct DrawState {
    ObjectKind kind = ObjectKind::Pen;
    plat::PenStyle penStyle = plat::PenStyle::Solid;
    int penWidth = 1;
    plat::Color color = 0;  // pen or brush colour
    plat::FontDescription font;
    std::shared_ptr<Raster> raster;  // bitmaps only
    std::atomic<bool> alive{true};   // false once the owning object is deleted
};

class DrawObject : public plat::DrawObject {
public:
    DrawObject(std::shared_ptr<DrawState> state, std::shared_ptr<ObjectCounter> counter);
    ~DrawObject() override;
    DrawObject(const DrawObject&) = delete;
    DrawObject& operator=(const DrawObject&) = delete;

    ObjectKind kind() const { return state_->kind; }
    const std::shared_ptr<DrawState>& state() const { return state_; }

private:
    std::shared_ptr<DrawState> state_;
    std::shared_ptr<ObjectCounter> counter_;
};

class PenObject : public DrawObject {
public:
    PenObject(plat::PenStyle style, int width, plat::Color color,
              std::shared_ptr<ObjectCounter> counter);
    plat::PenStyle style() const { return state()->penStyle; }
    int width() const { return state()->penWidth; }
    plat::Color color() const { return state()->color; }
};

class BrushObject : public DrawObject {
public:
    BrushObject(plat::Color color, std::shared_ptr<ObjectCounter> counter);
    plat::Color color() const { return state()->color; }
};

class FontObject : public DrawObject {
public:
    FontObject(const plat::FontDescription& description, std::shared_ptr<ObjectCounter> counter);
    const plat::FontDescription& description() const { return state()->font; }
};

class BitmapObject : public DrawObject {
public:
    BitmapObject(std::shared_ptr<Raster> raster, std::shared_ptr<ObjectCounter> counter);
    const Raster& raster() const { return *state()->raster; }
};

}  // namespace raster
