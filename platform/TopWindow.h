// A plain top-level window of the program's own beside the dialog, with
// nothing in it but what the program draws, and the screens it can go to.
// Everything runs on the user-interface thread; the window has no timer.
#pragma once

#include <memory>
#include <vector>

#include "platform/Surface.h"
#include "platform/Types.h"

namespace plat {

// One screen of the desktop: a name that stays the same from one run to the
// next while the screen is attached, and its geometry in desktop pixels.
struct Screen {
    WString name;
    Rect geometry;
};

// One entry of a window's context menu.
struct MenuEntry {
    unsigned id = 0;
    WString text;
    bool enabled = true;
    bool checked = false;
};

// Virtual-key codes a top-level window reports.
constexpr int kVkEscape = 0x1B;
constexpr int kVkF11 = 0x7A;

// What a top-level window tells the program.
class TopWindowEvents {
public:
    virtual ~TopWindowEvents() = default;
    // Draws the whole client area, whose size client gives, on surface.
    virtual void OnTopPaint(Surface& surface, const Rect& client) = 0;
    virtual void OnTopKey(int virtualKey) = 0;
    virtual void OnTopDoubleClick() = 0;
    // A left click at (x, y) of the client area, as the button is let go.
    virtual void OnTopClick(int /*x*/, int /*y*/) {}
    virtual void OnTopMenu(unsigned id) = 0;
    // The user asked to close it; it stays until the program lets it go.
    virtual void OnTopClose() = 0;
};

// Destroying it closes the window.
class TopWindow {
public:
    virtual ~TopWindow() = default;
    virtual void SetTitle(const WString& title) = 0;
    // The entries of the menu a right click opens.
    virtual void SetMenu(const std::vector<MenuEntry>& entries) = 0;
    // Shows it framed, its client area at rect (desktop pixels).
    virtual void ShowAt(const Rect& rect) = 0;
    // Shows it without a frame covering exactly rect, a screen's geometry;
    // framed is the client area it has framed, which it takes back when it
    // leaves full screen where the system restores it (a compositor).
    virtual void ShowFullScreen(const Rect& rect, const Rect& framed) = 0;
    // False where the system places framed windows (a Wayland compositor):
    // their position is neither chosen nor known, only their size.
    virtual bool ChoosesItsPlace() const { return true; }
    // Its client area in desktop pixels as it is now.
    virtual Rect Placement() const = 0;
    // Asks for one paint of the whole client area, which comes later.
    virtual void Invalidate() = 0;
    // True when the client area keeps what the program last painted and a
    // paint comes only when the program invalidated it or its size changed:
    // a paint at an unchanged size may then draw only what changed.
    virtual bool KeepsPaintedPixels() const = 0;
};

}  // namespace plat
