// Implements plat::TopWindow on a top-level window of its own class: the
// program paints it on WM_PAINT through the paint DC (no erase, so a
// repaint never flickers), F11 and Esc, double clicks (CS_DBLCLKS), the
// context menu (TrackPopupMenu) and Close go to the program, and full
// screen is a WS_POPUP window on the given rectangle. The dialog's modal
// loop dispatches its messages, and the window has no owner, so the About
// box and the capture failure box leave it alone. Also the desktop's
// monitors (EnumDisplayMonitors), the primary first.
#pragma once

#include <vector>

#include "platform/TopWindow.h"
#include "platform/win32/Win.h"

namespace plat::win32 {

class Win32TopWindow final : public TopWindow {
public:
    // hwnd() is null when the window could not be made.
    Win32TopWindow(HINSTANCE instance, TopWindowEvents& events, HICON icon);
    ~Win32TopWindow() override;
    Win32TopWindow(const Win32TopWindow&) = delete;
    Win32TopWindow& operator=(const Win32TopWindow&) = delete;

    HWND hwnd() const { return hwnd_; }

    void SetTitle(const WString& title) override;
    void SetMenu(const std::vector<MenuEntry>& entries) override { menu_ = entries; }
    void ShowAt(const Rect& rect) override;
    void ShowFullScreen(const Rect& rect, const Rect& framed) override;
    Rect Placement() const override;
    void Invalidate() override;
    // Uncovering the window asks the program to paint it again.
    bool KeepsPaintedPixels() const override { return false; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Returns true when it handled the message; the window may be gone then.
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void ShowMenu(LPARAM at);

    TopWindowEvents& events_;
    HWND hwnd_ = nullptr;
    std::vector<MenuEntry> menu_;
};

std::vector<Screen> MonitorScreens();

}  // namespace plat::win32
