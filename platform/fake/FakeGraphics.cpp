// Implements FakeGraphics: counted pens, brushes and fonts.
#include "platform/fake/FakeGraphics.h"

namespace fake {

// Each factory call raises a running total for its kind, which no call here lowers, and hands the
// shared counter to the new object, so creations and live objects are tracked separately.
plat::Pen FakeGraphics::CreatePen(plat::PenStyle style, int width, plat::Color color) {
    ++pens_;
    return plat::Pen(std::make_unique<FakePen>(style, width, color, counter_));
}

plat::Brush FakeGraphics::CreateSolidBrush(plat::Color color) {
    ++brushes_;
    return plat::Brush(std::make_unique<FakeBrush>(color, counter_));
}

plat::Font FakeGraphics::CreateFont(const plat::FontDescription& description) {
    ++fonts_;
    return plat::Font(std::make_unique<FakeFont>(description, counter_));
}

}  // namespace fake
