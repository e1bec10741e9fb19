// Implements Win32Platform: the modal run, the top window and the screens,
// string and icon resources of the module, the system icon size and
// InitCommonControlsEx. A modal run is owned by the window of the run it
// was started from, so the About box disables the main dialog and stays in
// front of it, while the main dialog's timer, repaints and posted messages
// go on being handled.
#include "platform/win32/Win32Platform.h"

#include "platform/win32/Win32ModalRun.h"
#include "platform/win32/Win32Modeless.h"
#include "platform/win32/Win32TopWindow.h"

namespace plat::win32 {

int Win32Platform::RunModal(int templateId, Dialog& dialog) {
    Win32ModalRun run{dialog, innermost_, nullptr, nullptr};
    HWND owner = innermost_ != nullptr ? innermost_->hwnd : nullptr;
    innermost_ = &run;
    const INT_PTR result = ::DialogBoxParamW(instance_, MAKEINTRESOURCEW(templateId), owner,
                                             &ModalDialogProc, reinterpret_cast<LPARAM>(&run));
    innermost_ = run.outer;
    // The window object goes with this run; WM_NCDESTROY has detached it
    // already, this only makes sure no dangling pointer is left behind.
    if (run.window) dialog.Attach(nullptr);
    return static_cast<int>(result);
}

std::unique_ptr<ModelessDialog> Win32Platform::OpenModeless(int templateId, Dialog& dialog) {
    HWND owner = innermost_ != nullptr ? innermost_->hwnd : nullptr;
    return Win32Modeless::Open(instance_, templateId, dialog, owner);
}

std::unique_ptr<TopWindow> Win32Platform::CreateTopWindow(TopWindowEvents& events) {
    HICON icon = ::LoadIconW(instance_, MAKEINTRESOURCEW(128));
    auto window = std::make_unique<Win32TopWindow>(instance_, events, icon);
    if (window->hwnd() == nullptr) return nullptr;
    return window;
}

std::vector<Screen> Win32Platform::Screens() {
    return MonitorScreens();
}

WString Win32Platform::LoadString(unsigned id) {
    // With no buffer size LoadStringW lends a pointer into the resource
    // itself, so a string of any length comes back whole.
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(instance_, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) return {};
    return FromWide(text, static_cast<std::size_t>(length));
}

Icon Win32Platform::LoadIcon(unsigned id) {
    HICON icon = ::LoadIconW(instance_, MAKEINTRESOURCEW(id));
    return Icon{reinterpret_cast<std::uintptr_t>(icon)};
}

Size Win32Platform::SystemIconSize() {
    return Size{::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)};
}

void Win32Platform::InitCommonControls(std::uint32_t structSize, std::uint32_t classes) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = structSize;
    controls.dwICC = classes;
    ::InitCommonControlsEx(&controls);
}

}  // namespace plat::win32
