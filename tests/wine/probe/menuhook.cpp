// Companion of the test probe, loaded into Orvane.exe as a window-procedure
// hook so that the probe can list the program's system menu.
//
// A menu belongs to the process that made it: under Wine, GetSystemMenu of
// another process's window gives no menu at all. So the probe hooks the
// dialog's thread with this DLL, sends the dialog a registered message,
// and this hook, running inside the program's thread, writes the items of
// the system menu into a named shared block that the probe then reads.
//
// The block holds UTF-16 lines, one per item: "separator", or
// "item<TAB>0x<id in hex><TAB><text>", with backslash, tab and line breaks
// of the text escaped; a zero character ends the list. Asked with wParam 1,
// the hook lists the items of the menu's submenus instead, each submenu
// told first that it opens (WM_INITMENUPOPUP, as the system tells it), each
// item followed by <TAB>1 when it is checked and <TAB>0 when not.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

const wchar_t* const kSharedName = L"OrvaneProbeSystemMenu";
const wchar_t* const kAskMessage = L"OrvaneProbeReadSystemMenu";
const size_t kSharedBytes = 64 * 1024;

std::wstring Escaped(const wchar_t* text)
{
    std::wstring out;
    for (; *text; ++text) {
        switch (*text) {
        case L'\\': out += L"\\\\"; break;
        case L'\t': out += L"\\t"; break;
        case L'\r': out += L"\\r"; break;
        case L'\n': out += L"\\n"; break;
        default: out += *text;
        }
    }
    return out;
}

std::wstring ListSystemMenu(HWND window)
{
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) {
        return L"none\n";
    }
    std::wstring lines;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            lines += L"separator\n";
            continue;
        }
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        wchar_t id[16];
        std::swprintf(id, 16, L"0x%04X", info.wID);
        lines += std::wstring(L"item\t") + id + L"\t" + Escaped(text) + L"\n";
    }
    return lines;
}

std::wstring ListSubmenus(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) {
        return L"none\n";
    }
    std::wstring lines;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU popup = GetSubMenu(menu, i);
        if (!popup) {
            continue;
        }
        SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                     MAKELPARAM(i, FALSE));
        const int entries = GetMenuItemCount(popup);
        for (int k = 0; k < entries; ++k) {
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE;
            GetMenuItemInfoW(popup, static_cast<UINT>(k), TRUE, &info);
            wchar_t text[256] = {};
            GetMenuStringW(popup, static_cast<UINT>(k), text, 256, MF_BYPOSITION);
            wchar_t id[16];
            std::swprintf(id, 16, L"0x%04X", info.wID);
            lines += std::wstring(L"item\t") + id + L"\t" + Escaped(text) +
                     ((info.fState & MFS_CHECKED) ? L"\t1\n" : L"\t0\n");
        }
    }
    return lines;
}

void WriteShared(const std::wstring& lines)
{
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, kSharedName);
    if (!mapping) {
        return;
    }
    if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kSharedBytes)) {
        const size_t room = kSharedBytes / sizeof(wchar_t) - 1;
        const size_t n = lines.size() < room ? lines.size() : room;
        auto* out = static_cast<wchar_t*>(view);
        std::wmemcpy(out, lines.data(), n);
        out[n] = L'\0';
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeCallWndHook(int code, WPARAM wParam,
                                                                  LPARAM lParam)
{
    static const UINT ask = RegisterWindowMessageW(kAskMessage);
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message->message == ask) {
            WriteShared(message->wParam == 1 ? ListSubmenus(message->hwnd)
                                             : ListSystemMenu(message->hwnd));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
