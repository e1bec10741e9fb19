// Test probe: a console program run inside the test's Wine prefix that
// looks at the Orvane window from outside and pokes it the way a user or
// the window manager would.
//
// Implements: finding the main dialog, reading control texts, visibility
// and window state, client geometry on screen, the system menu, posting
// button clicks and system commands, setting edit texts, listing
// top-level windows and processes, placing a window, the windows the
// main dialog owns and the controls of another box, and writing the
// per-user registry values that the tests need (the program only reads
// them).
//
// Protocol: one command per line on standard input, fields separated by
// tabs; every answer is one or more UTF-8 lines, the first "ok" or
// "err <reason>", the last a lone ".". With arguments on the command
// line it runs that one command and exits.

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// A text as one protocol field: backslash, tab, carriage return and line
// feed are escaped so that a message box text with line breaks stays on
// its line.
std::string Field(const std::wstring& text)
{
    std::wstring escaped;
    for (wchar_t c : text) {
        switch (c) {
        case L'\\': escaped += L"\\\\"; break;
        case L'\t': escaped += L"\\t"; break;
        case L'\r': escaped += L"\\r"; break;
        case L'\n': escaped += L"\\n"; break;
        default: escaped += c;
        }
    }
    return ToUtf8(escaped);
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Written with WriteFile so that nothing sits in a C runtime buffer while
// the harness waits for the answer on the other end of the pipe.
void Emit(const std::string& line)
{
    std::string data = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data.data(), static_cast<DWORD>(data.size()),
              &written, nullptr);
}

bool ReadLine(std::string& line)
{
    line.clear();
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0) {
            return !line.empty();
        }
        if (c == '\n') {
            return true;
        }
        if (c != '\r') {
            line.push_back(c);
        }
    }
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

std::wstring WindowText(HWND window)
{
    // WM_GETTEXT with a time-out: a hung program must not hang the tests too.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 3000, &length)) {
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 3000, &copied);
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::string Hex(const void* handle)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(handle)));
    return buffer;
}

struct TitleSearch {
    std::vector<std::wstring> titles;
    std::wstring className;  // empty: any class
    std::vector<HWND> found;
};

BOOL CALLBACK CollectByTitle(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<TitleSearch*>(context);
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    for (const auto& wanted : search->titles) {
        if (wanted == title && (search->className.empty() || ClassOf(window) == search->className)) {
            search->found.push_back(window);
            break;
        }
    }
    return TRUE;
}

// The main dialog: the template's caption, the one the program sets once
// it records, or that one with a notice after " \u2014 " (a lost sound, the
// copy's or a save's trouble). A box the program opens over it may carry
// the same caption ("Orvane"), but a box is owned by the dialog and the
// dialog by nobody.
BOOL CALLBACK CollectMain(HWND window, LPARAM context)
{
    auto* found = reinterpret_cast<std::vector<HWND>*>(context);
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    const std::wstring text = title;
    const std::wstring base = L"Orvane V0.02";
    const bool ours = text == L"Orvane" || text == base || text.rfind(base + L" \u2014 ", 0) == 0;
    if (ours && ClassOf(window) == L"#32770") found->push_back(window);
    return TRUE;
}

HWND FindMain()
{
    std::vector<HWND> found;
    EnumWindows(CollectMain, reinterpret_cast<LPARAM>(&found));
    for (HWND window : found) {
        if (GetWindow(window, GW_OWNER) == nullptr) return window;
    }
    return nullptr;
}

int ToInt(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 0));
}

// One answer in progress: the status line first, then the lines.
struct Answer {
    std::string status = "ok";
    std::vector<std::string> lines;
    void Fail(const std::string& why) { status = "err " + why; }
};

void NeedArgs(const std::vector<std::string>& f, size_t count, Answer& a)
{
    if (f.size() < count + 1) {
        a.Fail("missing argument");
    }
}

HKEY OpenUserKey(const std::string& path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, FromUtf8(path).c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

// The system menu of the main dialog, read inside the program by the hook
// DLL beside the probe (probe/menuhook.cpp): a menu is not readable from
// another process under Wine.
void ReadSystemMenu(HWND main, Answer& a)
{
    const wchar_t* const sharedName = L"OrvaneProbeSystemMenu";
    const DWORD sharedBytes = 64 * 1024;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll = path;
    dll.replace(dll.rfind(L".exe"), 4, L"-menuhook.dll");

    HMODULE module = LoadLibraryW(dll.c_str());
    FARPROC exported = module ? GetProcAddress(module, "ProbeCallWndHook") : nullptr;
    auto hookProc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(exported));
    if (!hookProc) {
        a.Fail("cannot load the menu hook " + ToUtf8(dll));
        if (module) {
            FreeLibrary(module);
        }
        return;
    }
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sharedBytes, sharedName);
    auto* view = mapping ? static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0,
                                                               sharedBytes))
                         : nullptr;
    if (!view) {
        a.Fail("no shared block for the menu");
    } else {
        view[0] = L'\0';
        const DWORD thread = GetWindowThreadProcessId(main, nullptr);
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, hookProc, module, thread);
        DWORD_PTR result = 0;
        if (!hook) {
            a.Fail("SetWindowsHookEx failed");
        } else if (!SendMessageTimeoutW(main, RegisterWindowMessageW(L"OrvaneProbeReadSystemMenu"),
                                        0, 0, SMTO_ABORTIFHUNG, 5000, &result)) {
            a.Fail("the program did not take the menu question");
        } else if (view[0] == L'\0') {
            a.Fail("the menu hook did not run inside the program");
        } else if (std::wcscmp(view, L"none\n") == 0) {
            a.Fail("the window has no system menu");
        } else {
            std::wstring lines(view);
            size_t start = 0;
            for (size_t end = lines.find(L'\n'); end != std::wstring::npos;
                 start = end + 1, end = lines.find(L'\n', start)) {
                a.lines.push_back(ToUtf8(lines.substr(start, end - start)));
            }
        }
        if (hook) {
            UnhookWindowsHookEx(hook);
        }
        UnmapViewOfFile(view);
    }
    if (mapping) {
        CloseHandle(mapping);
    }
    FreeLibrary(module);
}

struct OwnedSearch {
    HWND owner;
    std::vector<std::string>* lines;
};

BOOL CALLBACK CollectOwned(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<OwnedSearch*>(context);
    if (GetWindow(window, GW_OWNER) == search->owner) {
        search->lines->push_back(Hex(window) + "\t" + ToUtf8(ClassOf(window)) + "\t" +
                                 (IsWindowVisible(window) ? "1" : "0") + "\t" +
                                 Field(WindowText(window)));
    }
    return TRUE;
}

BOOL CALLBACK CollectControlRect(HWND child, LPARAM context)
{
    auto* lines = reinterpret_cast<std::vector<std::string>*>(context);
    RECT rc{};
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    lines->push_back(std::to_string(GetDlgCtrlID(child)) + "\t" + (IsWindowVisible(child) ? "1" : "0") +
                     "\t" + std::to_string(rc.left) + "\t" + std::to_string(rc.top) + "\t" +
                     std::to_string(rc.right) + "\t" + std::to_string(rc.bottom));
    return TRUE;
}

void RunOnMain(const std::vector<std::string>& f, Answer& a)
{
    const std::string& cmd = f[0];
    HWND main = FindMain();
    if (!main) {
        a.Fail("no main window");
        return;
    }
    if (cmd == "find") {
        DWORD pid = 0;
        GetWindowThreadProcessId(main, &pid);
        a.lines.push_back(Hex(main) + "\t" + std::to_string(pid) + "\t" + Field(WindowText(main)));
    } else if (cmd == "title") {
        a.lines.push_back(Field(WindowText(main)));
    } else if (cmd == "pid") {
        DWORD pid = 0;
        GetWindowThreadProcessId(main, &pid);
        a.lines.push_back(std::to_string(pid));
    } else if (cmd == "client") {
        RECT rc{};
        GetClientRect(main, &rc);
        POINT origin{0, 0};
        ClientToScreen(main, &origin);
        a.lines.push_back(std::to_string(rc.right - rc.left) + "\t" + std::to_string(rc.bottom - rc.top) +
                          "\t" + std::to_string(origin.x) + "\t" + std::to_string(origin.y));
    } else if (cmd == "controls") {
        // Every child of the main window: id, visible, and its rectangle
        // in client coordinates (left top right bottom).
        EnumChildWindows(main, CollectControlRect, reinterpret_cast<LPARAM>(&a.lines));
    } else if (cmd == "iconic") {
        a.lines.push_back(IsIconic(main) ? "1" : "0");
    } else if (cmd == "sysmenu") {
        ReadSystemMenu(main, a);
    } else if (cmd == "text" || cmd == "visible" || cmd == "enabled" || cmd == "click" ||
               cmd == "settext") {
        NeedArgs(f, cmd == "settext" ? 2 : 1, a);
        if (a.status != "ok") {
            return;
        }
        const int id = ToInt(f[1]);
        HWND control = GetDlgItem(main, id);
        if (!control) {
            a.Fail("no control " + f[1]);
            return;
        }
        if (cmd == "text") {
            a.lines.push_back(Field(WindowText(control)));
        } else if (cmd == "visible") {
            a.lines.push_back(IsWindowVisible(control) ? "1" : "0");
        } else if (cmd == "enabled") {
            a.lines.push_back(IsWindowEnabled(control) ? "1" : "0");
        } else if (cmd == "click") {
            // Posted like the button's own notification, so the probe never
            // waits for the handler (which may open a modal box).
            PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(control));
        } else {
            const std::wstring text = FromUtf8(f[2]);
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                     SMTO_ABORTIFHUNG, 3000, &result)) {
                a.Fail("WM_SETTEXT timed out");
            }
        }
    } else if (cmd == "syscmd") {
        NeedArgs(f, 1, a);
        if (a.status == "ok") {
            PostMessageW(main, WM_SYSCOMMAND, static_cast<WPARAM>(ToInt(f[1])), 0);
        }
    } else if (cmd == "owned") {
        // owned [<hwnd hex>]: the top-level windows the main dialog (or the
        // window given, such as a save dialog) owns: hwnd, class, visible,
        // title.
        HWND owner = f.size() > 1 ? reinterpret_cast<HWND>(static_cast<UINT_PTR>(
                                        std::strtoull(f[1].c_str(), nullptr, 16)))
                                  : main;
        OwnedSearch search{owner, &a.lines};
        EnumWindows(CollectOwned, reinterpret_cast<LPARAM>(&search));
    } else {
        a.Fail("unknown command " + cmd);
    }
}

void ListWindows(const std::string& title, Answer& a)
{
    TitleSearch search{{FromUtf8(title)}, L"", {}};
    EnumWindows(CollectByTitle, reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.found) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        a.lines.push_back(Hex(window) + "\t" + std::to_string(pid) + "\t" +
                          (IsWindowVisible(window) ? "1" : "0") + "\t" + ToUtf8(ClassOf(window)));
    }
}

BOOL CALLBACK CollectChild(HWND child, LPARAM context)
{
    auto* lines = reinterpret_cast<std::vector<std::string>*>(context);
    lines->push_back(std::to_string(GetDlgCtrlID(child)) + "\t" + ToUtf8(ClassOf(child)) + "\t" +
                     (IsWindowVisible(child) ? "1" : "0") + "\t" + Field(WindowText(child)));
    return TRUE;
}

void ListProcesses(Answer& a)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        a.Fail("no process snapshot");
        return;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        a.lines.push_back(std::to_string(entry.th32ProcessID) + "\t" + ToUtf8(entry.szExeFile));
    }
    CloseHandle(snapshot);
}

Answer Run(const std::vector<std::string>& f)
{
    Answer a;
    const std::string& cmd = f[0];
    if (cmd == "ping") {
        a.lines.push_back("pong");
    } else if (cmd == "windows") {
        NeedArgs(f, 1, a);
        if (a.status == "ok") {
            ListWindows(f[1], a);
        }
    } else if (cmd == "children") {
        NeedArgs(f, 1, a);
        if (a.status == "ok") {
            HWND parent = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(f[1].c_str(), nullptr, 16)));
            if (!IsWindow(parent)) {
                a.Fail("no window " + f[1]);
            } else {
                EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&a.lines));
            }
        }
    } else if (cmd == "post") {
        // post <hwnd hex> <message> <wparam>: for boxes other than the main one.
        NeedArgs(f, 3, a);
        if (a.status == "ok") {
            HWND target = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(f[1].c_str(), nullptr, 16)));
            if (!PostMessageW(target, static_cast<UINT>(ToInt(f[2])), static_cast<WPARAM>(ToInt(f[3])), 0)) {
                a.Fail("PostMessage failed");
            }
        }
    } else if (cmd == "rect" || cmd == "move") {
        // rect <hwnd hex>: the window's rectangle on screen (left top right
        // bottom). move <hwnd hex> <x> <y>: drag it there, as a user would
        // move a box that covers what a test must see.
        NeedArgs(f, cmd == "move" ? 3 : 1, a);
        if (a.status != "ok") {
            return a;
        }
        HWND target = reinterpret_cast<HWND>(
            static_cast<UINT_PTR>(std::strtoull(f[1].c_str(), nullptr, 16)));
        if (!IsWindow(target)) {
            a.Fail("no window " + f[1]);
        } else if (cmd == "move") {
            if (!SetWindowPos(target, nullptr, ToInt(f[2]), ToInt(f[3]), 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
                a.Fail("SetWindowPos failed");
            }
        } else {
            RECT rc{};
            GetWindowRect(target, &rc);
            a.lines.push_back(std::to_string(rc.left) + "\t" + std::to_string(rc.top) + "\t" +
                              std::to_string(rc.right) + "\t" + std::to_string(rc.bottom));
        }
    } else if (cmd == "processes") {
        ListProcesses(a);
    } else if (cmd == "dlgsettext" || cmd == "dlgtext") {
        // dlgsettext <hwnd hex> <control id> <text>, dlgtext <hwnd hex>
        // <control id>: a control of a box other than the main dialog, such
        // as the file name of a save dialog.
        NeedArgs(f, cmd == "dlgsettext" ? 3 : 2, a);
        if (a.status != "ok") {
            return a;
        }
        HWND box = reinterpret_cast<HWND>(
            static_cast<UINT_PTR>(std::strtoull(f[1].c_str(), nullptr, 16)));
        HWND control = IsWindow(box) ? GetDlgItem(box, ToInt(f[2])) : nullptr;
        DWORD_PTR result = 0;
        if (!control) {
            a.Fail("no control " + f[2] + " in " + f[1]);
        } else if (cmd == "dlgtext") {
            a.lines.push_back(Field(WindowText(control)));
        } else {
            const std::wstring text = FromUtf8(f[3]);
            if (!SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                     SMTO_ABORTIFHUNG, 3000, &result)) {
                a.Fail("WM_SETTEXT timed out");
            }
        }
    } else if (cmd == "regdword" || cmd == "regsz") {
        NeedArgs(f, 3, a);
        if (a.status != "ok") {
            return a;
        }
        HKEY key = OpenUserKey(f[1]);
        if (!key) {
            a.Fail("cannot open key");
            return a;
        }
        const std::wstring name = FromUtf8(f[2]);
        LONG rc = ERROR_SUCCESS;
        if (cmd == "regdword") {
            const DWORD value = static_cast<DWORD>(std::strtoll(f[3].c_str(), nullptr, 0));
            rc = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        } else {
            const std::wstring value = FromUtf8(f[3]);
            rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        }
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) {
            a.Fail("RegSetValueExW " + std::to_string(rc));
        }
    } else if (cmd == "regdelkey") {
        NeedArgs(f, 1, a);
        if (a.status == "ok") {
            const LONG rc = RegDeleteTreeW(HKEY_CURRENT_USER, FromUtf8(f[1]).c_str());
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
                a.Fail("RegDeleteTreeW " + std::to_string(rc));
            }
        }
    } else {
        RunOnMain(f, a);
    }
    return a;
}

void Answer_(const Answer& a)
{
    Emit(a.status);
    for (const auto& line : a.lines) {
        Emit(line);
    }
    Emit(".");
}

}  // namespace

int main()
{
    // The wide command line, so that non-ASCII arguments survive whatever
    // the ANSI code page of the prefix is.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc > 1) {
        std::vector<std::string> fields;
        for (int i = 1; i < argc; ++i) {
            fields.push_back(ToUtf8(argv[i]));
        }
        LocalFree(argv);
        Answer_(Run(fields));
        return 0;
    }
    std::string line;
    while (ReadLine(line)) {
        if (line.empty()) {
            continue;
        }
        const auto fields = SplitTabs(line);
        if (fields[0] == "quit") {
            Answer_(Answer{});
            break;
        }
        Answer_(Run(fields));
    }
    return 0;
}
