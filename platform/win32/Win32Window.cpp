// Implements plat::Window on a dialog HWND and plat::PaintCycle on
// BeginPaint/EndPaint. Default processing calls the procedure the dialog
// had before it was subclassed, so a handler can run DefDlgProc and go on.
// The window's own DC is taken once on first use and kept until the window
// is destroyed, as the program draws through it outside paint cycles.
// The save dialog is GetSaveFileNameW, whose own message loop goes on
// dispatching the dialog's ticks and capture blocks while it is open.
#include "platform/win32/Win32Window.h"

#include <commdlg.h>

#include <algorithm>
#include <cwchar>

namespace plat::win32 {
namespace {

constexpr DWORD kMaxSavePath = 32768;
constexpr UINT kBaseDpi = 96;

// The window's DPI: its monitor's where the system scales per monitor
// (GetDpiForWindow, Windows 10 1607 and later), else the screen's.
UINT WindowDpi(HWND hwnd) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up when asked, which is only when the window is measured.
    const auto dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow != nullptr) {
        const UINT dpi = dpiForWindow(hwnd);
        if (dpi != 0) return dpi;
    }
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

// The save dialog's hook: as the type changes, the extension given to a
// name typed without one changes with it (CDM_SETDEFEXT), so the dialog
// asks about replacing the file that will be written. lCustData holds the
// types' extensions, alive while the dialog is.
UINT_PTR CALLBACK SaveDialogHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_NOTIFY) return 0;
    const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
    if (notify->hdr.code != CDN_TYPECHANGE || notify->lpOFN == nullptr) return 0;
    const auto* extensions =
        reinterpret_cast<const std::vector<WString>*>(notify->lpOFN->lCustData);
    const DWORD index = notify->lpOFN->nFilterIndex;
    if (extensions == nullptr || index < 1 || index > extensions->size()) return 0;
    // The hook's dialog is a child of the one the messages go to.
    ::SendMessageW(::GetParent(child), CDM_SETDEFEXT, 0,
                   reinterpret_cast<LPARAM>((*extensions)[index - 1].c_str()));
    return 0;
}

class Win32PaintCycle final : public PaintCycle {
public:
    Win32PaintCycle(HWND hwnd, const DeviceScale& scale)
        : hwnd_(hwnd), surface_(::BeginPaint(hwnd, &paint_)) {
        surface_.SetScale(scale);
    }
    ~Win32PaintCycle() override {
        surface_.RestoreOriginals();
        ::EndPaint(hwnd_, &paint_);
    }
    Win32PaintCycle(const Win32PaintCycle&) = delete;
    Win32PaintCycle& operator=(const Win32PaintCycle&) = delete;

    Surface& surface() override { return surface_; }

    void EraseIconBackground() override {
        ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint_.hdc), 0);
    }

private:
    HWND hwnd_;
    PAINTSTRUCT paint_{};
    DcSurface surface_;
};

}  // namespace

bool Win32Window::Post(unsigned message, WParam wParam, LParam lParam) {
    return ::PostMessageW(hwnd_, message, wParam, lParam) != FALSE;
}

LResult Win32Window::DefaultProcessing(unsigned message, WParam wParam, LParam lParam) {
    return ::CallWindowProcW(previousProc_, hwnd_, message, wParam, lParam);
}

void Win32Window::End(int result) {
    ::EndDialog(hwnd_, result);
}

std::uintptr_t Win32Window::SetTimer(std::uintptr_t id, unsigned periodMs) {
    return ::SetTimer(hwnd_, id, periodMs, nullptr);
}

void Win32Window::SetTitle(const WString& title) {
    ::SetWindowTextW(hwnd_, Wide(title));
}

void Win32Window::RequestAttention() {
    // One flash of the taskbar button, which then stays lit until the
    // window is activated; the window itself is not flashed nor raised.
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = hwnd_;
    flash.dwFlags = FLASHW_TRAY;
    flash.uCount = 1;
    ::FlashWindowEx(&flash);
}

WString Win32Window::ControlText(int controlId) const {
    HWND control = ::GetDlgItem(hwnd_, controlId);
    if (control == nullptr) return {};
    const int length = ::GetWindowTextLengthW(control);
    if (length <= 0) return {};
    // The length may overstate the text (it can count a DBCS conversion),
    // so the copy's own count decides.
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[static_cast<std::size_t>(length) + 1]);
    const int copied = ::GetWindowTextW(control, buffer.get(), length + 1);
    return FromWide(buffer.get(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

void Win32Window::SetControlText(int controlId, const WString& text) {
    ::SetDlgItemTextW(hwnd_, controlId, Wide(text));
}

bool Win32Window::HasSystemMenu() const {
    return ::GetSystemMenu(hwnd_, FALSE) != nullptr;
}

void Win32Window::AppendSystemMenuSeparator() {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (menu != nullptr) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
}

void Win32Window::AppendSystemMenuItem(unsigned commandId, const WString& text) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (menu != nullptr) ::AppendMenuW(menu, MF_STRING, commandId, Wide(text));
}

void Win32Window::EnableSystemMenuItem(unsigned commandId, bool enabled) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (menu != nullptr)
        ::EnableMenuItem(menu, commandId, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void Win32Window::AppendSystemSubmenu(unsigned submenuId, const WString& text) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (menu == nullptr || submenus_.count(submenuId) != 0) return;
    HMENU popup = ::CreatePopupMenu();
    if (popup == nullptr) return;
    // The entry carries the program's id (AppendMenuW would give it the
    // popup's handle), so that whoever lists the menu sees the same id.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_ID;
    info.wID = submenuId;
    info.hSubMenu = popup;
    info.dwTypeData = const_cast<wchar_t*>(Wide(text));
    if (!::InsertMenuItemW(menu, static_cast<UINT>(::GetMenuItemCount(menu)), TRUE, &info)) {
        // Only a popup the menu took is destroyed with it.
        ::DestroyMenu(popup);
        return;
    }
    submenus_[submenuId] = popup;
}

void Win32Window::AppendSubmenuItem(unsigned submenuId, unsigned commandId, const WString& text) {
    const auto found = submenus_.find(submenuId);
    if (found != submenus_.end()) ::AppendMenuW(found->second, MF_STRING, commandId, Wide(text));
}

void Win32Window::RemoveSubmenuItem(unsigned commandId) {
    for (const auto& [id, popup] : submenus_)
        if (::DeleteMenu(popup, commandId, MF_BYCOMMAND)) return;
}

void Win32Window::SetMenuItemText(unsigned commandId, const WString& text) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (menu == nullptr) return;
    // Only the text: ModifyMenuW would reset the check mark and the state.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    // Only read when setting.
    info.dwTypeData = const_cast<wchar_t*>(Wide(text));
    // By command, the system menu's submenus are searched as well.
    ::SetMenuItemInfoW(menu, commandId, FALSE, &info);
}

void Win32Window::CheckMenuItem(unsigned commandId, bool checked) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (menu != nullptr)
        ::CheckMenuItem(menu, commandId, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

unsigned Win32Window::SubmenuIdOf(HMENU menu) const {
    for (const auto& [id, popup] : submenus_)
        if (popup == menu) return id;
    return 0;
}

SaveFileChoice Win32Window::AskSaveFileName(const WString& defaultName,
                                            const std::vector<SaveFileType>& types,
                                            std::size_t initialType) {
    // The filter is pairs of texts, each ended by a null, and an empty one last.
    WString filter;
    std::vector<WString> extensions;
    for (const SaveFileType& type : types) {
        filter += type.label;
        filter.push_back(u'\0');
        filter += u"*." + type.extension;
        filter.push_back(u'\0');
        extensions.push_back(type.extension);
    }
    filter.push_back(u'\0');
    if (types.empty()) return {};
    initialType = std::min(initialType, types.size() - 1);
    // Room for a long path; the dialog fails rather than cut a name short.
    std::unique_ptr<wchar_t[]> name(new wchar_t[kMaxSavePath]());
    const std::size_t suggested = std::min<std::size_t>(defaultName.size(), kMaxSavePath - 1);
    std::copy_n(reinterpret_cast<const wchar_t*>(defaultName.data()), suggested, name.get());

    OPENFILENAMEW request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = hwnd_;
    request.lpstrFilter = Wide(filter);
    request.nFilterIndex = static_cast<DWORD>(initialType + 1);
    request.lpstrFile = name.get();
    request.nMaxFile = kMaxSavePath;
    request.lpstrDefExt = Wide(extensions[initialType]);
    // The hook follows the type list with the default extension.
    request.lpfnHook = &SaveDialogHook;
    request.lCustData = reinterpret_cast<LPARAM>(&extensions);
    // The dialog asks before replacing a file, and leaves the process's
    // current folder alone.
    request.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                    OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLESIZING;
    if (!::GetSaveFileNameW(&request)) return {};
    SaveFileChoice choice;
    choice.path = FromWide(name.get(), std::wcslen(name.get()));
    choice.type = request.nFilterIndex >= 1 && request.nFilterIndex <= types.size()
                      ? request.nFilterIndex - 1
                      : initialType;
    return choice;
}

void Win32Window::SetIcon(Icon icon, bool big) {
    ::SendMessageW(hwnd_, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                   static_cast<LPARAM>(icon.handle));
}

void Win32Window::LimitControlText(int controlId, int maxCharacters) {
    ::SendDlgItemMessageW(hwnd_, controlId, EM_LIMITTEXT, static_cast<WPARAM>(maxCharacters), 0);
}

Rect Win32Window::FrameRect() const {
    RECT frame{};
    if (!::GetWindowRect(hwnd_, &frame)) return Rect{};
    return Rect{frame.left, frame.top, frame.right, frame.bottom};
}

void Win32Window::MoveFrameTo(int left, int top) {
    ::SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::ShowNormal() {
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
}

bool Win32Window::IsMinimized() const {
    return ::IsIconic(hwnd_) != FALSE;
}

void Win32Window::MeasureScale() {
    RECT client{};
    if (::IsIconic(hwnd_) || !::GetClientRect(hwnd_, &client) || client.right <= 0 ||
        client.bottom <= 0)
        return;
    measured_ = true;
    // At 96 dpi the client area is the drawing's, whatever its exact size:
    // nothing may change a pixel there.
    scale_ = WindowDpi(hwnd_) == kBaseDpi ? DeviceScale{}
                                          : DeviceScale::ForClient(client.right, client.bottom);
    if (ownSurface_) ownSurface_->SetScale(scale_);
}

DeviceScale Win32Window::Scale() const {
    if (!measured_) const_cast<Win32Window*>(this)->MeasureScale();
    return scale_;
}

Rect Win32Window::ClientRect() const {
    if (!Scale().IsOne()) return Rect{0, 0, kLayoutWidth, kLayoutHeight};
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    return Rect{client.left, client.top, client.right, client.bottom};
}

Rect Win32Window::ClientOnDesktop() const {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd_, &origin);
    return Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

void Win32Window::TakeSuggestedPlace(LParam suggested) {
    const auto* place = reinterpret_cast<const RECT*>(suggested);
    if (place != nullptr) {
        ::SetWindowPos(hwnd_, nullptr, place->left, place->top, place->right - place->left,
                       place->bottom - place->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    MeasureScale();
}

Surface& Win32Window::OwnSurface() {
    if (!ownSurface_) {
        ownSurface_ = std::make_unique<WindowSurface>(hwnd_);
        ownSurface_->SetScale(Scale());
    }
    return *ownSurface_;
}

void Win32Window::ReleaseOwnSurface() {
    if (ownSurface_) ownSurface_->Release();
}

std::unique_ptr<PaintCycle> Win32Window::BeginPaint() {
    return std::make_unique<Win32PaintCycle>(hwnd_, Scale());
}

int Win32Window::MessageBox(const WString& text, const WString& caption, unsigned flags) {
    return ::MessageBoxW(hwnd_, Wide(text), Wide(caption), flags);
}

}  // namespace plat::win32
