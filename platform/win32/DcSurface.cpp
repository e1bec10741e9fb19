// Implements plat::Surface on an HDC (DcSurface), a window's kept DC
// (WindowSurface) and an off-screen DC (MemorySurface): object selection
// with restore tokens, colours, pixels, rectangles, lines, solid fills,
// DrawTextW, DrawIcon, compatible DCs and bitmaps, and BitBlt copies.
// Colours pass through unchanged: plat::Color is laid out as a COLORREF.
#include "platform/win32/DcSurface.h"

#include <algorithm>

#include "platform/raster/ScaledStrokes.h"
#include "platform/win32/GdiHandle.h"

namespace plat::win32 {
namespace {

// A font made for one text drawn at the scaled height; deleted after it.
class ScaledFont {
public:
    ScaledFont(HDC dc, const DeviceScale& scale) : dc_(dc) {
        LOGFONTW font{};
        HGDIOBJ current = ::GetCurrentObject(dc, OBJ_FONT);
        if (current == nullptr || ::GetObjectW(current, sizeof font, &font) != sizeof font) return;
        font.lfHeight = scale.TextHeight(font.lfHeight);
        font.lfWidth = scale.TextHeight(font.lfWidth);
        font_ = ::CreateFontIndirectW(&font);
        if (font_ != nullptr) previous_ = ::SelectObject(dc, font_);
    }
    ~ScaledFont() {
        if (previous_ != nullptr) ::SelectObject(dc_, previous_);
        if (font_ != nullptr) ::DeleteObject(font_);
    }
    ScaledFont(const ScaledFont&) = delete;
    ScaledFont& operator=(const ScaledFont&) = delete;

private:
    HDC dc_;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

int KindIndex(HGDIOBJ object) {
    switch (::GetObjectType(object)) {
        case OBJ_PEN:
        case OBJ_EXTPEN:
            return 0;
        case OBJ_BRUSH:
            return 1;
        case OBJ_FONT:
            return 2;
        case OBJ_BITMAP:
            return 3;
        default:
            return -1;
    }
}

RECT ToRect(const Rect& rect) {
    return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

Rect Normal(int left, int top, int right, int bottom) {
    return Rect{std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
}

}  // namespace

void DcSurface::RememberOriginal(HGDIOBJ replaced) {
    const int kind = KindIndex(replaced);
    if (kind < 0) return;
    HGDIOBJ& slot = originals_[static_cast<std::size_t>(kind)];
    if (slot == nullptr) slot = replaced;
}

std::uintptr_t DcSurface::SelectObject(const GdiObject& object) {
    HGDIOBJ handle = GdiHandle::Of(object);
    if (dc_ == nullptr || handle == nullptr) return 0;
    HGDIOBJ previous = ::SelectObject(dc_, handle);
    if (previous == nullptr || previous == HGDI_ERROR) return 0;
    RememberOriginal(previous);
    return reinterpret_cast<std::uintptr_t>(previous);
}

void DcSurface::RestoreObject(std::uintptr_t token) {
    if (dc_ == nullptr || token == 0) return;
    ::SelectObject(dc_, reinterpret_cast<HGDIOBJ>(token));
}

void DcSurface::RestoreOriginals() {
    if (dc_ == nullptr) return;
    for (HGDIOBJ& original : originals_) {
        if (original != nullptr) ::SelectObject(dc_, original);
        original = nullptr;
    }
}

Color DcSurface::SetTextColor(Color color) {
    return ::SetTextColor(dc_, color);
}

Color DcSurface::SetBkColor(Color color) {
    return ::SetBkColor(dc_, color);
}

Color DcSurface::GetPixel(int x, int y) const {
    const COLORREF pixel = ::GetPixel(dc_, scale_.DeviceX(x), scale_.DeviceY(y));
    return pixel == CLR_INVALID ? kInvalidColor : pixel;
}

DcSurface::PenLook DcSurface::SelectedPen() const {
    PenLook look;
    HGDIOBJ pen = ::GetCurrentObject(dc_, OBJ_PEN);
    LOGPEN logical{};
    if (pen != nullptr && ::GetObjectW(pen, sizeof logical, &logical) == sizeof logical) {
        look.color = logical.lopnColor;
        look.dotted = (logical.lopnStyle & PS_STYLE_MASK) == PS_DOT;
    }
    return look;
}

void DcSurface::FillRun(const RECT& run, COLORREF color) {
    // The DC's own brush, so no brush of the program's is selected or made.
    const COLORREF previous = ::SetDCBrushColor(dc_, color);
    ::FillRect(dc_, &run, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    ::SetDCBrushColor(dc_, previous);
}

void DcSurface::Rectangle(int left, int top, int right, int bottom) {
    if (scale_.IsOne()) {
        ::Rectangle(dc_, left, top, right, bottom);
        return;
    }
    const Rect r = Normal(left, top, right, bottom);
    if (r.left == r.right || r.top == r.bottom) return;
    const PenLook pen = SelectedPen();
    const COLORREF gap = ::GetBkColor(dc_);
    const Rect inside = raster::ForEachScaledBorderRun(
        scale_, r.left, r.top, r.right, r.bottom, pen.dotted,
        [&](const Rect& run, bool lit) { FillRun(ToRect(run), lit ? pen.color : gap); });
    if (inside.left < inside.right && inside.top < inside.bottom) {
        const RECT area = ToRect(inside);
        ::FillRect(dc_, &area, static_cast<HBRUSH>(::GetCurrentObject(dc_, OBJ_BRUSH)));
    }
}

void DcSurface::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
    ::MoveToEx(dc_, scale_.DeviceX(x), scale_.DeviceY(y), nullptr);
}

void DcSurface::LineTo(int x, int y) {
    if (scale_.IsOne()) {
        ::LineTo(dc_, x, y);
        x_ = x;
        y_ = y;
        return;
    }
    const PenLook pen = SelectedPen();
    const COLORREF gap = ::GetBkColor(dc_);
    raster::ForEachScaledLineRun(scale_, x_, y_, x, y, pen.dotted, [&](const Rect& run, bool lit) {
        FillRun(ToRect(run), lit ? pen.color : gap);
    });
    MoveTo(x, y);
}

void DcSurface::FillSolidRect(const Rect& rect, Color color) {
    // An opaque empty text fills fastest and, as the program expects, leaves
    // the colour behind as the background colour.
    ::SetBkColor(dc_, color);
    const RECT area = ToRect(scale_.DeviceRect(rect));
    ::ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

void DcSurface::DrawTextWithin(const WString& text, const Rect& logicalRect, unsigned format,
                               const Rect& logicalClip) {
    const Rect rect = scale_.DeviceRect(logicalRect);
    const Rect clip = scale_.DeviceRect(logicalClip);
    // Rendered by GDI at the scaled height, never stretched.
    std::unique_ptr<ScaledFont> font;
    if (!scale_.IsOne()) font = std::make_unique<ScaledFont>(dc_, scale_);
    RECT area = ToRect(rect);
    const bool clipsMore = clip.left > rect.left || clip.top > rect.top ||
                           clip.right < rect.right || clip.bottom < rect.bottom;
    if (!clipsMore) {
        // DrawText clips to its rectangle by itself.
        ::DrawTextW(dc_, Wide(text), static_cast<int>(text.size()), &area, format);
        return;
    }
    // The clip region is the device context's: kept and given back.
    const int saved = ::SaveDC(dc_);
    ::IntersectClipRect(dc_, clip.left, clip.top, clip.right, clip.bottom);
    ::DrawTextW(dc_, Wide(text), static_cast<int>(text.size()), &area, format);
    ::RestoreDC(dc_, saved);
}

bool DcSurface::TextWidth(const WString& text, int& width) const {
    SIZE size{};
    if (!::GetTextExtentPoint32W(dc_, Wide(text), static_cast<int>(text.size()), &size))
        return false;
    width = size.cx;
    return true;
}

void DcSurface::DrawIcon(int x, int y, Icon icon) {
    ::DrawIcon(dc_, scale_.DeviceX(x), scale_.DeviceY(y), reinterpret_cast<HICON>(icon.handle));
}

std::unique_ptr<Surface> DcSurface::CreateCompatibleSurface() {
    auto memory = std::make_unique<MemorySurface>(::CreateCompatibleDC(dc_));
    memory->SetScale(scale_);
    return memory;
}

Bitmap DcSurface::CreateCompatibleBitmap(int width, int height) {
    // Compatible with this DC, not with a memory DC made from it: a fresh
    // memory DC holds a one-pixel monochrome bitmap, and a bitmap made from
    // that would be monochrome as well.
    return GdiHandle::Wrap<Bitmap>(
        ::CreateCompatibleBitmap(dc_, scale_.DeviceX(width), scale_.DeviceY(height)));
}

void DcSurface::BitBlt(int x, int y, int width, int height, Surface& source, int sx, int sy) {
    auto* from = dynamic_cast<DcSurface*>(&source);
    if (from == nullptr) return;
    // The source's block in device pixels, put at the destination's device
    // corner: both sides share one scale.
    const Rect block = scale_.DeviceRect({sx, sy, sx + width, sy + height});
    ::BitBlt(dc_, scale_.DeviceX(x), scale_.DeviceY(y), block.right - block.left,
             block.bottom - block.top, from->dc_, block.left, block.top, SRCCOPY);
}

void WindowSurface::Release() {
    if (released_) return;
    released_ = true;
    RestoreOriginals();
    if (dc() != nullptr) ::ReleaseDC(window_, dc());
    Forget();
}

MemorySurface::~MemorySurface() {
    RestoreOriginals();
    if (dc() != nullptr) ::DeleteDC(dc());
}

}  // namespace plat::win32
