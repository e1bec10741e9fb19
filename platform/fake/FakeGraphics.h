// The fake's drawing-object factory: pens, brushes and fonts that carry
// their parameters, and a count of every object still alive, bitmaps made
// by surfaces included, so a test can see that nothing leaks.
#pragma once

#include <memory>

#include "platform/Surface.h"
#include "platform/fake/FakeDrawObjects.h"

namespace fake {

class FakeGraphics : public plat::Graphics {
public:
    FakeGraphics() : counter_(std::make_shared<ObjectCounter>()) {}

    plat::Pen CreatePen(plat::PenStyle style, int width, plat::Color color) override;
    plat::Brush CreateSolidBrush(plat::Color color) override;
    plat::Font CreateFont(const plat::FontDescription& description) override;

    // Pens, brushes, fonts and bitmaps alive.
    int LiveObjects() const { return counter_->objects; }
    // Off-screen surfaces alive.
    int LiveSurfaces() const { return counter_->surfaces; }
    int PensCreated() const { return pens_; }
    int BrushesCreated() const { return brushes_; }
    int FontsCreated() const { return fonts_; }
    // Give this to a FakeSurface so its bitmaps count here too.
    const std::shared_ptr<ObjectCounter>& Counter() const { return counter_; }

private:
    std::shared_ptr<ObjectCounter> counter_;
    int pens_ = 0;
    int brushes_ = 0;
    int fonts_ = 0;
};

}  // namespace fake
