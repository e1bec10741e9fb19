// Implements the raster's drawing objects: pen, brush, font and bitmap.
#include "platform/raster/DrawObjects.h"

#include <utility>

namespace raster {
namespace {

std::shared_ptr<DrawState> MakeState(ObjectKind kind) {
    auto state = std::make_shared<DrawState>();
    state->kind = kind;
    return state;
}

}  // namespace

// The counter may be null, and the object then goes uncounted. The body must test the member,
// since the parameter has been moved from.
DrawObject::DrawObject(std::shared_ptr<DrawState> state, std::shared_ptr<ObjectCounter> counter)
    : state_(std::move(state)), counter_(std::move(counter)) {
    if (counter_) ++counter_->objects;
}

// Surfaces that selected this object still share its state, so clearing the flag tells them the
// owner is gone while the state itself stays valid for drawing.
DrawObject::~DrawObject() {
    state_->alive = false;
    if (counter_) --counter_->objects;
}

PenObject::PenObject(plat::PenStyle style, int width, plat::Color color,
                     std::shared_ptr<ObjectCounter> counter)
    : DrawObject(
          [&] {
              // The state is filled in before the base class is constructed, because the base
              // takes it complete; the other object kinds do the same.
              auto state = MakeState(ObjectKind::Pen);
              state->penStyle = style;
              state->penWidth = width;
              state->color = color;
              return state;
          }(),
          std::move(counter)) {}

BrushObject::BrushObject(plat::Color color, std::shared_ptr<ObjectCounter> counter)
    : DrawObject(
          [&] {
              auto state = MakeState(ObjectKind::Brush);
              state->color = color;
              return state;
          }(),
          std::move(counter)) {}

FontObject::FontObject(const plat::FontDescription& description,
                       std::shared_ptr<ObjectCounter> counter)
    : DrawObject(
          [&] {
              auto state = MakeState(ObjectKind::Font);
              state->font = description;
              return state;
          }(),
          std::move(counter)) {}

// The raster is shared, not copied: a surface that selects this bitmap draws straight into these
// pixels, and raster() shows the result.
BitmapObject::BitmapObject(std::shared_ptr<Raster> raster, std::shared_ptr<ObjectCounter> counter)
    : DrawObject(
          [&] {
              auto state = MakeState(ObjectKind::Bitmap);
              state->raster = std::move(raster);
              return state;
          }(),
          std::move(counter)) {}

}  // namespace raster
