// Implements Win32TopWindow, its window class (registered once, on first
// use) and MonitorScreens.
#include "platform/win32/Win32TopWindow.h"

#include <windowsx.h>

#include "platform/win32/DcSurface.h"

namespace plat::win32 {
namespace {

constexpr wchar_t kClassName[] = L"OrvaneTopWindow";
constexpr DWORD kFramedStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFullScreenStyle = WS_POPUP;

bool RegisterOnce(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    if (::GetClassInfoExW(instance, kClassName, &wc)) return true;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    // Double clicks come as such; no background brush, the program paints it all.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    // The class starts with the default procedure, so messages sent during CreateWindowExW do not
    // reach an object that is still being built; the constructor puts Proc on the window
    // afterwards.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    return ::RegisterClassExW(&wc) != 0;
}

// Returns TRUE even for a monitor that cannot be queried, because FALSE would end the enumeration
// and lose the ones after it.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto& screens = *reinterpret_cast<std::vector<Screen>*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    Screen screen{FromWide(info.szDevice, ::wcslen(info.szDevice)),
                  Rect{r.left, r.top, r.right, r.bottom}};
    // The primary monitor goes to the front and the others keep their order: A, B (primary), C
    // becomes B, A, C.
    if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
        screens.insert(screens.begin(), screen);
    } else {
        screens.push_back(screen);
    }
    return TRUE;
}

}  // namespace

std::vector<Screen> MonitorScreens() {
    std::vector<Screen> screens;
    ::EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

Win32TopWindow::Win32TopWindow(HINSTANCE instance, TopWindowEvents& events, HICON icon)
    : events_(events) {
    if (!RegisterOnce(instance)) return;
    hwnd_ = ::CreateWindowExW(0, kClassName, L"", kFramedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (hwnd_ == nullptr) return;
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
    if (icon != nullptr) {
        ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
}

Win32TopWindow::~Win32TopWindow() {
    if (hwnd_ == nullptr) return;
    // Nothing reaches this object any more, whatever the destruction sends.
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
}

void Win32TopWindow::SetTitle(const WString& title) {
    if (hwnd_ != nullptr) ::SetWindowTextW(hwnd_, Wide(title));
}

void Win32TopWindow::ShowAt(const Rect& rect) {
    if (hwnd_ == nullptr) return;
    // The caller's rectangle is the client area, so it is grown by the caption and borders before
    // it becomes the window's size. SWP_FRAMECHANGED below makes the system recompute the frame
    // after the style change.
    RECT frame{rect.left, rect.top, rect.right, rect.bottom};
    ::AdjustWindowRectEx(&frame, kFramedStyle, FALSE, 0);
    ::SetWindowLongPtrW(hwnd_, GWL_STYLE, kFramedStyle | WS_VISIBLE);
    ::SetWindowPos(hwnd_, HWND_TOP, frame.left, frame.top, frame.right - frame.left,
                   frame.bottom - frame.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32TopWindow::ShowFullScreen(const Rect& rect, const Rect& /*framed*/) {
    if (hwnd_ == nullptr) return;
    ::SetWindowLongPtrW(hwnd_, GWL_STYLE, kFullScreenStyle | WS_VISIBLE);
    ::SetWindowPos(hwnd_, HWND_TOP, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

Rect Win32TopWindow::Placement() const {
    if (hwnd_ == nullptr) return {};
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd_, &origin);
    // A client rectangle starts at 0,0, so right and bottom are its width and height: 800 by 600
    // at 100,200 gives 100,200,900,800.
    return Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

void Win32TopWindow::Invalidate() {
    if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK Win32TopWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32TopWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && self->Handle(message, wParam, lParam)) return 0;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Win32TopWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Each event may end with the program letting the window go: nothing
    // of this object is touched after one.
    switch (message) {
        case WM_ERASEBKGND:
            return true;  // the paint covers everything
        case WM_PAINT:
            Paint();
            return true;
        case WM_KEYDOWN:
            if (wParam == VK_F11 || wParam == VK_ESCAPE) {
                events_.OnTopKey(static_cast<int>(wParam));
                return true;
            }
            return false;
        case WM_LBUTTONDBLCLK:
            events_.OnTopDoubleClick();
            return true;
        case WM_LBUTTONUP:
            // Signed: a click let go off the window has a negative place.
            events_.OnTopClick(static_cast<short>(LOWORD(lParam)),
                               static_cast<short>(HIWORD(lParam)));
            return true;
        case WM_CONTEXTMENU:
            ShowMenu(lParam);
            return true;
        case WM_CLOSE:
            events_.OnTopClose();
            return true;
        case WM_DPICHANGED: {
            // Moved to a screen of another scale: the size the system
            // suggests there, and the face drawn again at it (the paint
            // renders at the client area's size in the screen's pixels).
            const auto* place = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(hwnd_, nullptr, place->left, place->top, place->right - place->left,
                           place->bottom - place->top, SWP_NOZORDER | SWP_NOACTIVATE);
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return true;
        }
        default:
            return false;
    }
}

void Win32TopWindow::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(hwnd_, &paint);
    {
        DcSurface surface(dc);
        RECT client{};
        ::GetClientRect(hwnd_, &client);
        events_.OnTopPaint(surface, Rect{0, 0, client.right, client.bottom});
        surface.RestoreOriginals();
    }
    ::EndPaint(hwnd_, &paint);
}

void Win32TopWindow::ShowMenu(LPARAM at) {
    // The signed macros matter: a monitor left of or above the primary one has negative
    // coordinates.
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (point.x == -1 && point.y == -1) {  // from the keyboard: at the window's corner
        point = POINT{0, 0};
        ::ClientToScreen(hwnd_, &point);
    }
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) return;
    for (const MenuEntry& entry : menu_) {
        UINT flags = MF_STRING;
        if (!entry.enabled) flags |= MF_GRAYED;
        if (entry.checked) flags |= MF_CHECKED;
        ::AppendMenuW(menu, flags, entry.id, Wide(entry.text));
    }
    // TPM_RETURNCMD makes the call return the chosen entry's id instead of posting a command. Zero
    // means nothing was chosen, so an entry with id 0 would never be reported. The event comes
    // last, after the menu is destroyed.
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, hwnd_, nullptr));
    ::DestroyMenu(menu);
    if (chosen != 0) events_.OnTopMenu(chosen);
}

}  // namespace plat::win32
