// Implements RasterSurface: selection of drawing objects with restore tokens,
// GDI's line and rectangle pixels, solid fills and block copies between
// rasters (one-bit ones included), records and all.
#include "platform/raster/RasterSurface.h"

#include <algorithm>
#include <utility>

#include "platform/Rects.h"
#include "platform/raster/LinePixels.h"
#include "platform/raster/ScaledStrokes.h"

namespace raster {
namespace {

// A fresh state is built on each call, so two surfaces do not share a stock pen, brush or font,
// and the tokens made from their addresses differ. Fields not set for the given kind keep
// DrawState's defaults.
std::shared_ptr<DrawState> Stock(ObjectKind kind) {
    auto state = std::make_shared<DrawState>();
    state->kind = kind;
    switch (kind) {
        case ObjectKind::Pen:
            state->color = plat::Rgb(0, 0, 0);
            break;
        case ObjectKind::Brush:
            state->color = plat::Rgb(255, 255, 255);
            break;
        case ObjectKind::Font:
            state->font = plat::FontDescription{u"System", 16, 700};
            break;
        // A memory DC starts with GDI's one-pixel monochrome bitmap.
        case ObjectKind::Bitmap:
            state->raster = std::make_shared<Raster>(1, 1, plat::Rgb(0, 0, 0), true);
            break;
    }
    return state;
}

// The token is the address of the state, which identifies the object only while that state exists.
// SelectObject therefore stores the shared pointer in tokens_ under the same number it returns.
std::uintptr_t TokenOf(const std::shared_ptr<DrawState>& state) {
    return reinterpret_cast<std::uintptr_t>(state.get());
}

}  // namespace

// For a surface over a raster supplied by the caller: offScreen_ stays false and bitmap_ stays
// null, which is why SelectObject has to refuse bitmaps here. The raster must not be null, since
// drawing dereferences it unchecked. A null counter is replaced by a private one, so counter_ can
// be used without a test.
RasterSurface::RasterSurface(std::shared_ptr<Raster> raster, std::shared_ptr<ObjectCounter> counter)
    : counter_(counter ? std::move(counter) : std::make_shared<ObjectCounter>()),
      raster_(std::move(raster)),
      pen_(Stock(ObjectKind::Pen)),
      brush_(Stock(ObjectKind::Brush)),
      font_(Stock(ObjectKind::Font)) {}

RasterSurface::RasterSurface(std::shared_ptr<ObjectCounter> counter)
    : counter_(counter ? std::move(counter) : std::make_shared<ObjectCounter>()),
      offScreen_(true),
      pen_(Stock(ObjectKind::Pen)),
      brush_(Stock(ObjectKind::Brush)),
      font_(Stock(ObjectKind::Font)),
      bitmap_(Stock(ObjectKind::Bitmap)) {
    // Drawing goes through raster_, not through bitmap_, so the two must be brought together here,
    // as Install does on later selections.
    raster_ = bitmap_->raster;
    ++counter_->surfaces;
}

RasterSurface::~RasterSurface() {
    // Mirrors the increment in the off-screen constructor; a window surface was not counted and
    // must not be subtracted.
    if (offScreen_) --counter_->surfaces;
}

// Returns the slot by reference, so Install can assign through it. Bitmap leaves the switch and
// shares the final return, which also gives the function a value on all paths.
std::shared_ptr<DrawState>& RasterSurface::Slot(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Pen:
            return pen_;
        case ObjectKind::Brush:
            return brush_;
        case ObjectKind::Font:
            return font_;
        case ObjectKind::Bitmap:
            break;
    }
    return bitmap_;
}

const std::shared_ptr<DrawState>& RasterSurface::Slot(ObjectKind kind) const {
    // The cast is harmless because the non-const overload only picks a member and changes nothing;
    // the result is const again for the caller.
    return const_cast<RasterSurface*>(this)->Slot(kind);
}

bool RasterSurface::IsSelected(const plat::GdiObject& object) const {
    const auto* drawObject = dynamic_cast<const DrawObject*>(object.Get());
    if (drawObject == nullptr) return false;
    const std::shared_ptr<DrawState>& slot = Slot(drawObject->kind());
    // Compares identity, not parameters: two pens of the same colour and style are still different
    // objects.
    return slot == drawObject->state();
}

// Shared by SelectObject and RestoreObject, so that a bitmap change also redirects raster_.
// Setting the slot alone would leave drawing on the previous bitmap's pixels.
void RasterSurface::Install(const std::shared_ptr<DrawState>& state) {
    Slot(state->kind) = state;
    if (state->kind == ObjectKind::Bitmap) raster_ = state->raster;
}

// The checks all come before the first change, so a refused selection leaves the surface as it
// was, records an error and returns 0. Passing that 0 to RestoreObject only records another error,
// because 0 is not a key in tokens_.
std::uintptr_t RasterSurface::SelectObject(const plat::GdiObject& object) {
    const auto* drawObject = dynamic_cast<const DrawObject*>(object.Get());
    if (drawObject == nullptr) {
        errors_.push_back(object.HasHandle() ? "select of a foreign object"
                                             : "select of an empty object");
        return 0;
    }
    if (!drawObject->state()->alive) {
        errors_.push_back("select of a deleted object");
        return 0;
    }
    // GDI refuses a bitmap for any surface but a memory one.
    if (drawObject->kind() == ObjectKind::Bitmap && !offScreen_) {
        errors_.push_back("select of a bitmap into a window surface");
        return 0;
    }
    // Must be a copy of the shared pointer: Slot returns a reference, and Install is about to
    // overwrite what it refers to.
    const std::shared_ptr<DrawState> previous = Slot(drawObject->kind());
    Install(drawObject->state());
    tokens_[TokenOf(previous)] = previous;
    return TokenOf(previous);
}

// Tokens are not used up: the entry stays in the map, so the same token can be restored again and
// tokens can come back in any order. The state knows its own kind, so the token alone is enough to
// find the slot.
void RasterSurface::RestoreObject(std::uintptr_t token) {
    const auto found = tokens_.find(token);
    if (found == tokens_.end()) {
        errors_.push_back("restore of a token this surface never gave");
        return;
    }
    // The map keeps the state in memory but not the object valid; one deleted after it was
    // replaced is still found here and has to be turned away.
    if (!found->second->alive) {
        errors_.push_back("restore of a deleted object");
        return;
    }
    Install(found->second);
}

plat::Color RasterSurface::SetTextColor(plat::Color color) {
    return std::exchange(textColor_, color);
}

plat::Color RasterSurface::SetBkColor(plat::Color color) {
    return std::exchange(bkColor_, color);
}

plat::Color RasterSurface::GetPixel(int x, int y) const {
    if (pixelReadFails_) return plat::kInvalidColor;
    // Callers pass pixels of the drawing, the raster holds device pixels; one device pixel stands
    // for the whole drawing pixel.
    if (!scale_.IsOne()) return raster_->Get(scale_.DeviceX(x), scale_.DeviceY(y));
    return raster_->Get(x, y);
}

void RasterSurface::FillRun(const plat::Rect& run, bool lit) {
    raster_->Fill(run.left, run.top, run.right, run.bottom, lit ? pen_->color : bkColor_);
}

void RasterSurface::PlotPen(int x, int y, int& dashPosition) {
    if (pen_->penStyle == plat::PenStyle::Solid) {
        raster_->Set(x, y, pen_->color);
        return;
    }
    // Opaque background mode: the gaps are painted, not skipped.
    raster_->Set(x, y, dashPosition % kDotPeriod < kDotOn ? pen_->color : bkColor_);
    // Advances even when Set ignored a point outside the raster, so clipping does not shift the
    // pattern. Positions 0 to 2 take the pen, 3 to 5 the background, and 6 starts over.
    ++dashPosition;
}

// A segment leaves out its end point, which the next one lights as its start, so a corner is
// plotted once and moves the dash count on by one. Four closed points give four segments, the
// modulo leading from point 3 back to point 0; two open points give one.
void RasterSurface::PenPolyline(const int* xs, const int* ys, int count, bool closed) {
    int dashPosition = 0;
    const int segments = closed ? count : count - 1;
    // A solid pen, by far the most drawn, skips the per-pixel style test.
    const bool solid = pen_->penStyle == plat::PenStyle::Solid;
    Raster& target = *raster_;
    // Converted once for the whole polyline, because Put stores the colour without applying the
    // one-bit rule.
    const plat::Color color = target.Stored(pen_->color);
    for (int i = 0; i < segments; ++i) {
        const int j = (i + 1) % count;
        if (solid) {
            ForEachLinePixel(xs[i], ys[i], xs[j], ys[j],
                             [&](int x, int y) { target.Put(x, y, color); });
        } else {
            ForEachLinePixel(xs[i], ys[i], xs[j], ys[j],
                             [&](int x, int y) { PlotPen(x, y, dashPosition); });
        }
    }
}

void RasterSurface::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
}

// The current position is kept in pixels of the drawing at any scale, and both paths must move it.
// After MoveTo(2, 5), LineTo(5, 5) lights x = 2, 3 and 4 at scale one; the next line starts at 5,
// the pixel left out.
void RasterSurface::LineTo(int x, int y) {
    ++lineCount_;
    if (!scale_.IsOne()) {
        ForEachScaledLineRun(scale_, x_, y_, x, y, pen_->penStyle == plat::PenStyle::Dotted,
                             [&](const plat::Rect& run, bool lit) { FillRun(run, lit); });
        x_ = x;
        y_ = y;
        return;
    }
    const int xs[2] = {x_, x};
    const int ys[2] = {y_, y};
    PenPolyline(xs, ys, 2, false);
    x_ = x;
    y_ = y;
}

void RasterSurface::Rectangle(int left, int top, int right, int bottom) {
    ++rectangleCount_;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Reached after the count went up, so an empty rectangle still shows in RectangleCount().
    if (left == right || top == bottom) return;
    if (!scale_.IsOne()) {
        const plat::Rect inside = ForEachScaledBorderRun(
            scale_, left, top, right, bottom, pen_->penStyle == plat::PenStyle::Dotted,
            [&](const plat::Rect& run, bool lit) { FillRun(run, lit); });
        raster_->Fill(inside.left, inside.top, inside.right, inside.bottom, brush_->color);
        return;
    }
    // Edges are exclusive on the right and bottom, hence the - 1. Rectangle(0, 0, 4, 3) has
    // corners (3, 0), (0, 0), (0, 2) and (3, 2), and the brush fills x 1 to 2 in row 1.
    const int xs[4] = {right - 1, left, left, right - 1};
    const int ys[4] = {top, top, bottom - 1, bottom - 1};
    PenPolyline(xs, ys, 4, true);
    raster_->Fill(left + 1, top + 1, right - 1, bottom - 1, brush_->color);
}

void RasterSurface::FillSolidRect(const plat::Rect& rect, plat::Color color) {
    ++fillCount_;
    // The colour stays set after the fill, so it also shows in later dotted gaps and in copies
    // between one-bit and colour rasters.
    bkColor_ = color;
    const plat::Rect r = scale_.DeviceRect(plat::Normalised(rect));
    raster_->Fill(r.left, r.top, r.right, r.bottom, color);
}

plat::Bitmap RasterSurface::CreateCompatibleBitmap(int width, int height) {
    // Compatible with a memory surface that still holds its stock bitmap
    // means one bit per pixel, as in GDI.
    const bool monochrome = raster_->Monochrome();
    // The size is given in pixels of the drawing, the raster is made in device pixels. The new
    // bitmap is not selected; drawing goes on in the current raster until SelectObject installs
    // it.
    auto pixels = std::make_shared<Raster>(scale_.DeviceX(width), scale_.DeviceY(height),
                                           plat::Rgb(0, 0, 0), monochrome);
    return plat::Bitmap(std::make_unique<BitmapObject>(std::move(pixels), counter_));
}

void RasterSurface::BitBlt(int x, int y, int width, int height, plat::Surface& source, int sx,
                           int sy) {
    ++bitBltCount_;
    auto* from = dynamic_cast<RasterSurface*>(&source);
    if (from == nullptr) {
        errors_.push_back("BitBlt from a foreign surface");
        return;
    }
    if (width <= 0 || height <= 0) return;
    const Raster& src = *from->raster_;
    if (scale_.IsOne()) {
        CopyPixels(x, y, width, height, *from, sx, sy);
    } else {
        // The source's block in device pixels, put at the destination's
        // device corner: both sides share one scale.
        const plat::Rect block = scale_.DeviceRect({sx, sy, sx + width, sy + height});
        CopyPixels(scale_.DeviceX(x), scale_.DeviceY(y), block.right - block.left,
                   block.bottom - block.top, *from, block.left, block.top);
    }
    // Records are kept in pixels of the drawing, so they move by the unscaled offset even when the
    // pixels were copied at another scale.
    const int dx = x - sx;
    const int dy = y - sy;
    const plat::Rect copied{sx, sy, sx + width, sy + height};
    std::vector<TextCall> texts;
    for (const TextCall& call : src.texts) {
        // A text needs only to overlap the block, and its rect shrinks to the overlap while the
        // string stays whole. With a block from x = 10 to 20 copied to 4, a rect from 5 to 25
        // becomes 10 to 20, then 4 to 14.
        const plat::Rect r = plat::Intersection(call.rect, copied);
        if (plat::IsEmpty(r)) continue;
        TextCall copy = call;
        copy.rect = plat::Offset(r, dx, dy);
        copy.within = plat::Offset(plat::Intersection(call.within, copied), dx, dy);
        copy.copied = true;
        texts.push_back(std::move(copy));
    }
    std::vector<IconCall> icons;
    for (const IconCall& call : src.icons) {
        // An icon record has no size, so its corner decides: outside the block, the record is not
        // copied.
        if (call.x < sx || call.y < sy || call.x >= sx + width || call.y >= sy + height) continue;
        icons.push_back(IconCall{call.x + dx, call.y + dy, call.icon, true});
    }
    // Appended only now because both surfaces may share one raster; growing its lists inside the
    // loops would invalidate the iteration.
    raster_->texts.insert(raster_->texts.end(), texts.begin(), texts.end());
    raster_->icons.insert(raster_->icons.end(), icons.begin(), icons.end());
}

// All coordinates here are device pixels; BitBlt has already applied the scale.
void RasterSurface::CopyPixels(int x, int y, int width, int height, const RasterSurface& from,
                               int sx, int sy) {
    const Raster& src = *from.raster_;
    Raster& dst = *raster_;
    // Only the pixels inside both rasters move; the rest of the block is
    // left alone, as GDI leaves it.
    const int i0 = std::max({0, -sx, -x});
    // i and j count from the block's corner, so one range clips both sides. With width 10, sx =
    // -2, x = -5, a source 8 wide and a destination 20 wide, i runs from 5 to 9: source columns 3
    // to 7 land in 0 to 4.
    const int i1 = std::min({width, src.Width() - sx, dst.Width() - x});
    const int j0 = std::max({0, -sy, -y});
    const int j1 = std::min({height, src.Height() - sy, dst.Height() - y});
    // Also protects what follows: the casts to size_t need positive differences, and Row needs a y
    // inside the raster.
    if (i0 >= i1 || j0 >= j1) return;
    const auto count = static_cast<std::size_t>(i1 - i0);
    const auto rows = static_cast<std::size_t>(j1 - j0);

    // A copy within one raster whose blocks overlap reads the whole block
    // first, so no pixel is read after the copy overwrote it.
    std::vector<plat::Color> block;
    const plat::Color* firstRow = src.Row(sy + j0) + sx + i0;
    std::size_t stride = static_cast<std::size_t>(src.Width());
    // Compares rasters, not surfaces, since two surfaces can draw on the same one.
    if (&src == &dst) {
        block.resize(count * rows);
        for (std::size_t j = 0; j < rows; ++j)
            std::copy_n(firstRow + j * stride, count, block.begin() + j * count);
        firstRow = block.data();
        // The saved block is packed without the rest of each raster row, so its rows lie count
        // pixels apart.
        stride = count;
    }

    // Writing through Row bypasses Set and Put, so the converting branches must set the top byte
    // themselves.
    const plat::Color opaque = Raster::kOpaque;
    for (std::size_t j = 0; j < rows; ++j) {
        const plat::Color* in = firstRow + j * stride;
        plat::Color* out = dst.Row(y + j0 + static_cast<int>(j)) + x + i0;
        if (src.Monochrome() && !dst.Monochrome()) {
            // GDI paints a one-bit source's black in the destination's
            // text colour and its white in the background colour.
            const plat::Color black = textColor_ | opaque;
            const plat::Color white = bkColor_ | opaque;
            for (std::size_t i = 0; i < count; ++i)
                out[i] = (in[i] & Raster::kColorBits) == plat::Rgb(0, 0, 0) ? black : white;
        } else if (!src.Monochrome() && dst.Monochrome()) {
            // The source's background colour decides here, not the destination's, and only an
            // exact match turns white. Over a grey background, even a white source pixel becomes
            // black; the nearer-colour rule plays no part.
            const plat::Color background = from.bkColor_;
            const plat::Color white = plat::Rgb(255, 255, 255) | opaque;
            const plat::Color black = plat::Rgb(0, 0, 0) | opaque;
            for (std::size_t i = 0; i < count; ++i)
                out[i] = (in[i] & Raster::kColorBits) == background ? white : black;
        } else {
            // Same kind on both sides: the stored pixels are already what
            // the destination would store.
            std::copy_n(in, count, out);
        }
    }
}

// Clears only this surface's drawing counts; errors, tokens and the shared object counter keep
// their contents.
void RasterSurface::ResetCounts() {
    lineCount_ = 0;
    rectangleCount_ = 0;
    fillCount_ = 0;
    bitBltCount_ = 0;
}

}  // namespace raster
