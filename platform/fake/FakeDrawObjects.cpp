// Implements FakeDrawObject and its pen, brush, font and bitmap kinds.
#include "platform/fake/FakeDrawObjects.h"

#include <utility>

namespace fake {
namespace {

// Builds the state behind each drawing object and keeps the count of live ones. Each kind fills a
// DrawState in a lambda run as an argument to the base constructor, so the state is complete
// before the base takes it over. The state is shared and can outlive its object.
std::shared_ptr<DrawState> MakeState(ObjectKind kind) {
    auto state = std::make_shared<DrawState>();
    state->kind = kind;
    return state;
}

}  // namespace

FakeDrawObject::FakeDrawObject(std::shared_ptr<DrawState> state,
                               std::shared_ptr<ObjectCounter> counter)
    : state_(std::move(state)), counter_(std::move(counter)) {
    // The counter may be null; the destructor makes the same test, so the count stays balanced.
    if (counter_) ++counter_->objects;
}

FakeDrawObject::~FakeDrawObject() {
    // Tells whoever still shares the state that its object is gone.
    state_->alive = false;
    if (counter_) --counter_->objects;
}

FakePen::FakePen(plat::PenStyle style, int width, plat::Color color,
                 std::shared_ptr<ObjectCounter> counter)
    : FakeDrawObject(
          [&] {
              auto state = MakeState(ObjectKind::Pen);
              state->penStyle = style;
              state->penWidth = width;
              state->color = color;
              return state;
          }(),
          std::move(counter)) {}

FakeBrush::FakeBrush(plat::Color color, std::shared_ptr<ObjectCounter> counter)
    : FakeDrawObject(
          [&] {
              auto state = MakeState(ObjectKind::Brush);
              state->color = color;
              return state;
          }(),
          std::move(counter)) {}

FakeFont::FakeFont(const plat::FontDescription& description, std::shared_ptr<ObjectCounter> counter)
    : FakeDrawObject(
          [&] {
              auto state = MakeState(ObjectKind::Font);
              state->font = description;
              return state;
          }(),
          std::move(counter)) {}

FakeBitmap::FakeBitmap(std::shared_ptr<Raster> raster, std::shared_ptr<ObjectCounter> counter)
    : FakeDrawObject(
          [&] {
              auto state = MakeState(ObjectKind::Bitmap);
              // The lambda captures by reference, so this empties the constructor's parameter; the
              // pixels themselves are shared, not copied.
              state->raster = std::move(raster);
              return state;
          }(),
          std::move(counter)) {}

}  // namespace fake
