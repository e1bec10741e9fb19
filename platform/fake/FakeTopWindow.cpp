// Implements FakeTopWindow.
#include "platform/fake/FakeTopWindow.h"

#include <algorithm>

namespace fake {

namespace {
// The fill of a new client area, so that pixels the program left undrawn show as magenta.
constexpr plat::Color kUnpainted = plat::Rgb(255, 0, 255);
}  // namespace

// The window joins the list at the back, which makes it the one the platform reports as newest.
// Its surface is 0 by 0 until Resize gives it a size, so there is a surface to refer to even
// before it is shown.
FakeTopWindow::FakeTopWindow(plat::TopWindowEvents& events, std::shared_ptr<TopWindowList> list,
                             std::shared_ptr<ObjectCounter> counter)
    : events_(events), list_(std::move(list)), counter_(std::move(counter)) {
    list_->live.push_back(this);
    ++list_->created;
    surface_ = std::make_unique<FakeSurface>(0, 0, kUnpainted, counter_);
}

FakeTopWindow::~FakeTopWindow() {
    auto& live = list_->live;
    // The others keep their order, so the newest remaining window is at the back again.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void FakeTopWindow::SetMenu(const std::vector<plat::MenuEntry>& entries) {
    menu_ = entries;
    ++menuSets_;
}

void FakeTopWindow::ShowAt(const plat::Rect& rect) {
    shown_ = true;
    fullScreen_ = false;
    if (choosesPlace_) {
        Resize(rect);
    } else {
        // Only the size is honoured: {100, 50, 740, 530} becomes {0, 0, 640, 480}.
        Resize(plat::Rect{0, 0, rect.right - rect.left, rect.bottom - rect.top});
    }
}

void FakeTopWindow::ShowFullScreen(const plat::Rect& rect, const plat::Rect& /*framed*/) {
    shown_ = true;
    fullScreen_ = true;
    Resize(rect);
}

void FakeTopWindow::MoveTo(const plat::Rect& rect) {
    Resize(rect);
}

void FakeTopWindow::Resize(const plat::Rect& rect) {
    // Compares sizes, not positions. Going from {0, 0, 640, 480} to {100, 50, 740, 530} is a pure
    // move, so the surface and its pixels are kept and no paint is asked for.
    const bool sized = rect.right - rect.left != placement_.right - placement_.left ||
                       rect.bottom - rect.top != placement_.bottom - placement_.top;
    placement_ = rect;
    if (!sized) return;
    // A new size is a new client area: unpainted until the program draws it.
    surface_ = std::make_unique<FakeSurface>(rect.right - rect.left, rect.bottom - rect.top,
                                             kUnpainted, counter_);
    invalid_ = true;
}

bool FakeTopWindow::Paint() {
    // A hidden window keeps its request, which is served once it has been shown.
    if (!invalid_ || !shown_) return false;
    // Cleared before the program paints, so an Invalidate made during the paint is kept for the
    // next one.
    invalid_ = false;
    ++paints_;
    // The rectangle is in client coordinates, starting at 0, 0 wherever the window stands.
    events_.OnTopPaint(*surface_, plat::Rect{0, 0, placement_.right - placement_.left,
                                             placement_.bottom - placement_.top});
    return true;
}

bool FakeTopWindow::Choose(unsigned id) {
    const plat::MenuEntry* entry = Entry(id);
    if (entry == nullptr || !entry->enabled) return false;
    // The handler may replace the menu or destroy the window, so neither entry nor a member may be
    // used after this call.
    events_.OnTopMenu(id);
    return true;
}

const plat::MenuEntry* FakeTopWindow::Entry(unsigned id) const {
    // If two entries share an id, the first one is found.
    for (const plat::MenuEntry& entry : menu_) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

}  // namespace fake
