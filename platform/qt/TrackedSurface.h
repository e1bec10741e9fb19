// The window's own surface: every drawing call goes on to the raster
// surface underneath, and the rectangle it may have changed is collected,
// so the window copies only changed regions to the screen. Rectangles that
// overlap or touch are merged as they arrive; a tick that draws hundreds of
// one-pixel lines in the waveform box leaves one rectangle, not hundreds.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Surface.h"
#include "platform/qt/DialogTemplate.h"

namespace plat::qt {

class TrackedSurface final : public Surface {
public:
    explicit TrackedSurface(std::unique_ptr<Surface> target) : target_(std::move(target)) {}
    TrackedSurface(const TrackedSurface&) = delete;
    TrackedSurface& operator=(const TrackedSurface&) = delete;

    Surface& Target() { return *target_; }
    // The changed rectangles since the last call, emptied by the call; in
    // the drawing's pixels (a scaled stroke may reach one device pixel
    // beyond one of them).
    std::vector<Rect> TakeChanges();
    bool HasChanges() const { return !changes_.empty(); }
    // Marks a rectangle changed, as a drawing call does.
    void AddChange(const Rect& rect);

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
    bool TextInk(const WString& text, const Rect& rect, unsigned format, std::size_t first,
                 std::size_t last, Rect& ink) const override;
    void DrawIcon(int x, int y, Icon icon) override;
    std::unique_ptr<Surface> CreateCompatibleSurface() override;
    Bitmap CreateCompatibleBitmap(int width, int height) override;
    void BitBlt(int x, int y, int width, int height, Surface& source, int sx, int sy) override;
    // The window hands its changes to the screen after each message.
    bool ShownOnlyWhenDone() const override { return true; }
    DeviceScale Scale() const override { return target_->Scale(); }

private:
    std::unique_ptr<Surface> target_;
    std::vector<Rect> changes_;
    int x_ = 0;
    int y_ = 0;
};

}  // namespace plat::qt
