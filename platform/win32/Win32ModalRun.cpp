// Implements the dialog procedure and window subclass of a modal run.
// A dialog procedure cannot run DefDlgProc and then go on, which the
// program's handlers need (a system command's default, then a follow-up),
// so once the dialog exists its window procedure is replaced: every message
// goes to plat::Dialog first, and default processing calls the old one.
#include "platform/win32/Win32ModalRun.h"

namespace plat::win32 {
namespace {

Win32ModalRun* RunOf(HWND hwnd) {
    return reinterpret_cast<Win32ModalRun*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
}

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32ModalRun* run = RunOf(hwnd);
    if (message == WM_INITMENUPOPUP) {
        // The program knows its submenus by its own ids, not by handle; the
        // system menu itself, and any other, is the system's business.
        const unsigned submenu = run->window->SubmenuIdOf(reinterpret_cast<HMENU>(wParam));
        if (submenu == 0)
            return ::CallWindowProcW(run->window->previousProc(), hwnd, message, wParam, lParam);
        run->dialog.HandleMessage(kWmInitMenuPopup, submenu, 0);
        return 0;
    }
    const LRESULT result = run->dialog.HandleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window is gone after this message; nothing may reach the
        // dialog through it again.
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC,
                            reinterpret_cast<LONG_PTR>(run->window->previousProc()));
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        run->window->ReleaseOwnSurface();
        run->dialog.Attach(nullptr);
    }
    return result;
}

}  // namespace

INT_PTR CALLBACK ModalDialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    // Every message but the first reaches the dialog through SubclassProc,
    // which runs this procedure only as part of the default processing;
    // FALSE lets DefDlgProc do its own work.
    if (message != WM_INITDIALOG) return FALSE;

    auto* run = reinterpret_cast<Win32ModalRun*>(lParam);
    run->hwnd = hwnd;
    ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    const auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    run->window = std::make_unique<Win32Window>(hwnd, previous);
    run->dialog.Attach(run->window.get());
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
    return run->dialog.HandleInitDialog() ? TRUE : FALSE;
}

}  // namespace plat::win32
