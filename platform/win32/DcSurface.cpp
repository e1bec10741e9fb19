// Implements plat::Surface on an HDC (DcSurface), a window's kept DC
// (WindowSurface) and an off-screen DC (MemorySurface): object selection
// with restore tokens, colours, pixels, rectangles, lines, solid fills,
// DrawTextW, DrawIcon, compatible DCs and bitmaps, and BitBlt copies.
// Colours pass through unchanged: plat::Color is laid out as a COLORREF.
#include "platform/win32/DcSurface.h"

#include "platform/win32/GdiHandle.h"

namespace plat::win32 {
namespace {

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
    const COLORREF pixel = ::GetPixel(dc_, x, y);
    return pixel == CLR_INVALID ? kInvalidColor : pixel;
}

void DcSurface::Rectangle(int left, int top, int right, int bottom) {
    ::Rectangle(dc_, left, top, right, bottom);
}

void DcSurface::MoveTo(int x, int y) {
    ::MoveToEx(dc_, x, y, nullptr);
}

void DcSurface::LineTo(int x, int y) {
    ::LineTo(dc_, x, y);
}

void DcSurface::FillSolidRect(const Rect& rect, Color color) {
    // An opaque empty text fills fastest and, as the program expects, leaves
    // the colour behind as the background colour.
    ::SetBkColor(dc_, color);
    const RECT area = ToRect(rect);
    ::ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

void DcSurface::DrawTextWithin(const WString& text, const Rect& rect, unsigned format,
                               const Rect& clip) {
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
    ::DrawIcon(dc_, x, y, reinterpret_cast<HICON>(icon.handle));
}

std::unique_ptr<Surface> DcSurface::CreateCompatibleSurface() {
    return std::make_unique<MemorySurface>(::CreateCompatibleDC(dc_));
}

Bitmap DcSurface::CreateCompatibleBitmap(int width, int height) {
    // Compatible with this DC, not with a memory DC made from it: a fresh
    // memory DC holds a one-pixel monochrome bitmap, and a bitmap made from
    // that would be monochrome as well.
    return GdiHandle::Wrap<Bitmap>(::CreateCompatibleBitmap(dc_, width, height));
}

void DcSurface::BitBlt(int x, int y, int width, int height, Surface& source, int sx, int sy) {
    auto* from = dynamic_cast<DcSurface*>(&source);
    if (from == nullptr) return;
    ::BitBlt(dc_, x, y, width, height, from->dc_, sx, sy, SRCCOPY);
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
