// Implements plat::Surface over a Win32 device context: DcSurface draws on
// an HDC it does not own; WindowSurface owns a window's GetDC/ReleaseDC,
// MemorySurface a CreateCompatibleDC/DeleteDC. Before any DC is let go the
// objects it held at first are selected back, so the program's own pens,
// brushes, fonts and bitmaps are never left selected where they cannot be deleted.
// On a scaled screen (Scale() not one) the drawing's pixels are mapped to the
// device's as the shared raster maps them (ScaledStrokes.h): strokes are
// filled as rectangles of the pen's colour, text is drawn in the selected
// font made anew at the scaled height.
#pragma once

#include <array>
#include <memory>

#include "platform/Surface.h"
#include "platform/win32/Win.h"

namespace plat::win32 {

class DcSurface : public Surface {
public:
    explicit DcSurface(HDC dc) : dc_(dc) {}
    ~DcSurface() override = default;
    DcSurface(const DcSurface&) = delete;
    DcSurface& operator=(const DcSurface&) = delete;

    HDC dc() const { return dc_; }

    std::uintptr_t SelectObject(const GdiObject& object) override;
    void RestoreObject(std::uintptr_t token) override;
    Color SetTextColor(Color color) override;
    Color SetBkColor(Color color) override;
    Color GetPixel(int x, int y) const override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void FillSolidRect(const Rect& rect, Color color) override;
    void DrawTextWithin(const WString& text, const Rect& rect, unsigned format,
                        const Rect& clip) override;
    bool TextWidth(const WString& text, int& width) const override;
    void DrawIcon(int x, int y, Icon icon) override;
    std::unique_ptr<Surface> CreateCompatibleSurface() override;
    Bitmap CreateCompatibleBitmap(int width, int height) override;
    void BitBlt(int x, int y, int width, int height, Surface& source, int sx, int sy) override;
    DeviceScale Scale() const override { return scale_; }
    void SetScale(const DeviceScale& scale) { scale_ = scale; }

    // Selects back the pen, brush, font and bitmap the DC had before this
    // surface first replaced them.
    void RestoreOriginals();

protected:
    // Forgets the DC once its owner has given it back.
    void Forget() {
        dc_ = nullptr;
        originals_ = {};
    }

private:
    void RememberOriginal(HGDIOBJ replaced);
    // Fills a run of a scaled stroke in the selected pen's colour, or in the
    // background colour for a dotted pen's gap.
    void FillRun(const RECT& run, COLORREF color);
    struct PenLook {
        COLORREF color = 0;
        bool dotted = false;
    };
    PenLook SelectedPen() const;

    HDC dc_;
    DeviceScale scale_;
    // The current position in the drawing's pixels, for scaled lines.
    int x_ = 0;
    int y_ = 0;
    // Indexed by kind: pen, brush, font, bitmap.
    std::array<HGDIOBJ, 4> originals_{};
};

// A window's common DC, taken with GetDC and kept until Release.
class WindowSurface final : public DcSurface {
public:
    explicit WindowSurface(HWND window) : DcSurface(::GetDC(window)), window_(window) {}
    ~WindowSurface() override { Release(); }
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    // Gives the DC back; the surface draws nothing afterwards.
    void Release();

private:
    HWND window_;
    bool released_ = false;
};

// An off-screen DC made by CreateCompatibleDC.
class MemorySurface final : public DcSurface {
public:
    explicit MemorySurface(HDC dc) : DcSurface(dc) {}
    ~MemorySurface() override;
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;
};

}  // namespace plat::win32
