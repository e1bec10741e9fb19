// Implements plat::Window and plat::PaintCycle for one dialog HWND: posting,
// the previous window procedure as default processing, EndDialog, timers,
// title and control texts, the taskbar flash, the system menu with its
// popup submenus and check marks, icons, show
// state, the client rectangle, the window's own kept DC and
// BeginPaint/EndPaint cycles, message boxes owned by the dialog, and the
// save dialog (GetSaveFileNameW).
#pragma once

#include <map>
#include <memory>

#include "platform/Window.h"
#include "platform/win32/DcSurface.h"
#include "platform/win32/Win.h"

namespace plat::win32 {

class Win32Window final : public Window {
public:
    // previous is the procedure the dialog had before it was subclassed.
    Win32Window(HWND hwnd, WNDPROC previous) : hwnd_(hwnd), previousProc_(previous) {}
    ~Win32Window() override = default;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    bool Post(unsigned message, WParam wParam, LParam lParam) override;
    LResult DefaultProcessing(unsigned message, WParam wParam, LParam lParam) override;
    void End(int result) override;
    std::uintptr_t SetTimer(std::uintptr_t id, unsigned periodMs) override;
    void SetTitle(const WString& title) override;
    void RequestAttention() override;
    WString ControlText(int controlId) const override;
    void SetControlText(int controlId, const WString& text) override;
    void LimitControlText(int controlId, int maxCharacters) override;
    Rect FrameRect() const override;
    void MoveFrameTo(int left, int top) override;
    bool HasSystemMenu() const override;
    void AppendSystemMenuSeparator() override;
    void AppendSystemMenuItem(unsigned commandId, const WString& text) override;
    void EnableSystemMenuItem(unsigned commandId, bool enabled) override;
    void AppendSystemSubmenu(unsigned submenuId, const WString& text) override;
    void AppendSubmenuItem(unsigned submenuId, unsigned commandId, const WString& text) override;
    void RemoveSubmenuItem(unsigned commandId) override;
    void SetMenuItemText(unsigned commandId, const WString& text) override;
    void CheckMenuItem(unsigned commandId, bool checked) override;
    SaveFileChoice AskSaveFileName(const WString& defaultName,
                                   const std::vector<SaveFileType>& types,
                                   std::size_t initialType) override;
    void SetIcon(Icon icon, bool big) override;
    void ShowNormal() override;
    bool IsMinimized() const override;
    Rect ClientRect() const override;
    Rect ClientOnDesktop() const override;
    void TakeSuggestedPlace(LParam suggested) override;
    Surface& OwnSurface() override;
    std::unique_ptr<PaintCycle> BeginPaint() override;
    int MessageBox(const WString& text, const WString& caption, unsigned flags) override;

    HWND hwnd() const { return hwnd_; }
    WNDPROC previousProc() const { return previousProc_; }
    // Gives the kept DC back before the window goes.
    void ReleaseOwnSurface();
    // The program's id of a submenu it appended, 0 for any other menu.
    unsigned SubmenuIdOf(HMENU menu) const;

    // How the drawing's pixels map to the client area's: one to one at
    // 96 dpi, else the client area against the layout's size, per axis.
    DeviceScale Scale() const;

private:
    // Reads the window's DPI and client area again, unless it is minimised
    // (its client area is empty then).
    void MeasureScale();

    HWND hwnd_;
    WNDPROC previousProc_;
    std::unique_ptr<WindowSurface> ownSurface_;
    // The submenus appended, by the program's id. The system menu owns
    // them once appended and destroys them with the window.
    std::map<unsigned, HMENU> submenus_;
    bool measured_ = false;
    DeviceScale scale_;
};

}  // namespace plat::win32
