/*
 * Each call is passed to the target surface first, and those that draw then record a bounding
 * rectangle through AddChange. The pending list is emptied by TakeChanges, so a rectangle is
 * handed out once. State calls, queries and object creation leave the list alone. MoveTo and
 * LineTo also keep their own copy of the pen position, since LineTo receives only the end point.
 */
#include "platform/qt/TrackedSurface.h"

#include "platform/Rects.h"

namespace plat::qt {
namespace {

// Touching counts: two adjacent strips copy as well as one rectangle.
bool Meet(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

// Keeps the pending rectangles apart: after each call no two of them overlap or touch. With
// {0,0,2,2} and {4,0,6,2} pending, adding {2,0,4,2} grows to {0,0,4,2}, then to {0,0,6,2}, and one
// rectangle is left.
void TrackedSurface::AddChange(const Rect& rect) {
    if (IsEmpty(rect)) return;
    Rect merged = rect;
    // A merge can make the rectangle meet others it did not, so repeat.
    for (bool again = true; again;) {
        again = false;
        for (auto it = changes_.begin(); it != changes_.end(); ++it) {
            if (Meet(*it, merged)) {
                merged = BoundingUnion(*it, merged);
                changes_.erase(it);
                // The erase has invalidated the iterator, so the scan must leave the loop and
                // start over.
                again = true;
                break;
            }
        }
    }
    changes_.push_back(merged);
}

std::vector<Rect> TrackedSurface::TakeChanges() {
    std::vector<Rect> taken;
    taken.swap(changes_);
    return taken;
}

std::uintptr_t TrackedSurface::SelectObject(const GdiObject& object) {
    return target_->SelectObject(object);
}

void TrackedSurface::RestoreObject(std::uintptr_t token) {
    target_->RestoreObject(token);
}

Color TrackedSurface::SetTextColor(Color color) {
    return target_->SetTextColor(color);
}

Color TrackedSurface::SetBkColor(Color color) {
    return target_->SetBkColor(color);
}

Color TrackedSurface::GetPixel(int x, int y) const {
    return target_->GetPixel(x, y);
}

void TrackedSurface::Rectangle(int left, int top, int right, int bottom) {
    target_->Rectangle(left, top, right, bottom);
    AddChange(Normalised(Rect{left, top, right, bottom}));
}

void TrackedSurface::MoveTo(int x, int y) {
    target_->MoveTo(x, y);
    x_ = x;
    y_ = y;
}

void TrackedSurface::LineTo(int x, int y) {
    target_->LineTo(x, y);
    // The end point itself is not drawn, but a pixel more costs nothing.
    const Rect span = Normalised(Rect{x_, y_, x, y});
    // The extra pixel is needed at the start: a line from (9,5) to (2,5) lights x = 9, and its
    // flat span {2,5,9,5} becomes {2,5,10,6}.
    AddChange(Rect{span.left, span.top, span.right + 1, span.bottom + 1});
    x_ = x;
    y_ = y;
}

void TrackedSurface::FillSolidRect(const Rect& rect, Color color) {
    target_->FillSolidRect(rect, color);
    AddChange(Normalised(rect));
}

void TrackedSurface::DrawTextWithin(const WString& text, const Rect& rect, unsigned format,
                                    const Rect& clip) {
    target_->DrawTextWithin(text, rect, format, clip);
    AddChange(Intersection(Normalised(rect), clip));
}

bool TrackedSurface::TextInk(const WString& text, const Rect& rect, unsigned format,
                             std::size_t first, std::size_t last, Rect& ink) const {
    return target_->TextInk(text, rect, format, first, last, ink);
}

void TrackedSurface::DrawIcon(int x, int y, Icon icon) {
    target_->DrawIcon(x, y, icon);
    AddChange(Rect{x, y, x + kIconPixels, y + kIconPixels});
}

std::unique_ptr<Surface> TrackedSurface::CreateCompatibleSurface() {
    // The new surface is the target's kind, unwrapped, so drawing on it marks nothing here until
    // BitBlt copies it in.
    return target_->CreateCompatibleSurface();
}

Bitmap TrackedSurface::CreateCompatibleBitmap(int width, int height) {
    return target_->CreateCompatibleBitmap(width, height);
}

void TrackedSurface::BitBlt(int x, int y, int width, int height, Surface& source, int sx, int sy) {
    // The raster copies only from surfaces of its own kind.
    auto* tracked = dynamic_cast<TrackedSurface*>(&source);
    target_->BitBlt(x, y, width, height, tracked != nullptr ? tracked->Target() : source, sx, sy);
    AddChange(Rect{x, y, x + width, y + height});
}

}  // namespace plat::qt
