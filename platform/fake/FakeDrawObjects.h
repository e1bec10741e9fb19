// The fake's pens, brushes, fonts and bitmaps: drawing objects that carry
// their parameters, so a surface can draw with them and a test can read
// them back, and that count themselves so a test can see leaks.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/Surface.h"
#include "platform/fake/Raster.h"

namespace fake {

enum class ObjectKind { Pen, Brush, Font, Bitmap };

// Shared by a FakeGraphics and every surface drawing for it.
struct ObjectCounter {
    std::atomic<int> objects{0};
    std::atomic<int> surfaces{0};  // off-screen surfaces alive
    // Every DrawText on any of those surfaces, off-screen ones included,
    // in call order (user-interface thread only).
    std::vector<TextCall> textLog;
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

class FakeDrawObject : public plat::DrawObject {
public:
    FakeDrawObject(std::shared_ptr<DrawState> state, std::shared_ptr<ObjectCounter> counter);
    ~FakeDrawObject() override;
    FakeDrawObject(const FakeDrawObject&) = delete;
    FakeDrawObject& operator=(const FakeDrawObject&) = delete;

    ObjectKind kind() const { return state_->kind; }
    const std::shared_ptr<DrawState>& state() const { return state_; }

private:
    std::shared_ptr<DrawState> state_;
    std::shared_ptr<ObjectCounter> counter_;
};

class FakePen : public FakeDrawObject {
public:
    FakePen(plat::PenStyle style, int width, plat::Color color,
            std::shared_ptr<ObjectCounter> counter);
    plat::PenStyle style() const { return state()->penStyle; }
    int width() const { return state()->penWidth; }
    plat::Color color() const { return state()->color; }
};

class FakeBrush : public FakeDrawObject {
public:
    FakeBrush(plat::Color color, std::shared_ptr<ObjectCounter> counter);
    plat::Color color() const { return state()->color; }
};

class FakeFont : public FakeDrawObject {
public:
    FakeFont(const plat::FontDescription& description, std::shared_ptr<ObjectCounter> counter);
    const plat::FontDescription& description() const { return state()->font; }
};

class FakeBitmap : public FakeDrawObject {
public:
    FakeBitmap(std::shared_ptr<Raster> raster, std::shared_ptr<ObjectCounter> counter);
    const Raster& raster() const { return *state()->raster; }
};

}  // namespace fake
