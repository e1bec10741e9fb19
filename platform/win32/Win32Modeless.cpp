// Implements Win32Modeless and the message filter that lets the modal loop
// hand the open modeless dialogs their keyboard messages.
#include "platform/win32/Win32Modeless.h"

#include <algorithm>
#include <vector>

namespace plat::win32 {
namespace {

// The user-interface thread's open modeless dialogs and its hook, there
// while one is open.
std::vector<HWND>& OpenDialogs() {
    static std::vector<HWND> open;
    return open;
}
HHOOK g_filter = nullptr;

LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX) {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        for (HWND hwnd : OpenDialogs()) {
            if ((msg->hwnd == hwnd || ::IsChild(hwnd, msg->hwnd)) && ::IsDialogMessageW(hwnd, msg))
                return TRUE;
        }
    }
    return ::CallNextHookEx(g_filter, code, wParam, lParam);
}

}  // namespace

std::unique_ptr<Win32Modeless> Win32Modeless::Open(HINSTANCE instance, int templateId,
                                                   Dialog& dialog, HWND owner) {
    std::unique_ptr<Win32Modeless> modeless(new Win32Modeless(dialog));
    HWND hwnd = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), owner,
                                     &ModalDialogProc, reinterpret_cast<LPARAM>(&modeless->run_));
    if (hwnd == nullptr) {
        dialog.Attach(nullptr);
        return nullptr;
    }
    OpenDialogs().push_back(hwnd);
    if (g_filter == nullptr)
        g_filter =
            ::SetWindowsHookExW(WH_MSGFILTER, &MessageFilter, nullptr, ::GetCurrentThreadId());
    return modeless;
}

Win32Modeless::~Win32Modeless() {
    std::vector<HWND>& open = OpenDialogs();
    open.erase(std::remove(open.begin(), open.end(), run_.hwnd), open.end());
    if (open.empty() && g_filter != nullptr) {
        ::UnhookWindowsHookEx(g_filter);
        g_filter = nullptr;
    }
    // WM_NCDESTROY detaches the dialog on its way.
    if (run_.hwnd != nullptr && ::IsWindow(run_.hwnd)) ::DestroyWindow(run_.hwnd);
    run_.dialog.Attach(nullptr);
}

}  // namespace plat::win32
