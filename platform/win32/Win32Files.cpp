// Implements Win32Files, SystemPath and LastError. An open file's handle
// lives in an object with copying deleted that closes it.
#include "platform/win32/Win32Files.h"

#include <string>

#include "platform/win32/Win.h"

namespace plat::win32 {

FileError LastError() {
    FileError error;
    error.code = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error.code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length > 0 && text != nullptr) {
        error.reason = FromWide(text, length);
        while (!error.reason.empty() &&
               (error.reason.back() == u'\r' || error.reason.back() == u'\n' ||
                error.reason.back() == u' '))
            error.reason.pop_back();
    }
    if (text != nullptr) ::LocalFree(text);
    if (error.reason.empty()) {
        // No text for this code: the number alone still lets it be looked up.
        const std::string number = std::to_string(error.code);
        error.reason = u"エラー " + WString(number.begin(), number.end());
    }
    return error;
}

namespace {

class Win32OutputFile final : public OutputFile {
public:
    explicit Win32OutputFile(HANDLE file) : file_(file) {}
    ~Win32OutputFile() override {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    }
    Win32OutputFile(const Win32OutputFile&) = delete;
    Win32OutputFile& operator=(const Win32OutputFile&) = delete;

    bool Write(const void* data, std::size_t bytes, FileError& error) override {
        if (file_ == INVALID_HANDLE_VALUE) return Closed(error);
        const auto* next = static_cast<const char*>(data);
        while (bytes > 0) {
            const DWORD part = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
            DWORD written = 0;
            if (!::WriteFile(file_, next, part, &written, nullptr)) {
                error = LastError();
                return false;
            }
            next += written;
            bytes -= written;
        }
        return true;
    }

    bool Flush(FileError& error) override {
        if (file_ == INVALID_HANDLE_VALUE) return Closed(error);
        if (::FlushFileBuffers(file_)) return true;
        error = LastError();
        return false;
    }

    bool Close(FileError& error) override {
        if (file_ == INVALID_HANDLE_VALUE) return Closed(error);
        const bool closed = ::CloseHandle(file_) != FALSE;
        file_ = INVALID_HANDLE_VALUE;
        if (!closed) error = LastError();
        return closed;
    }

private:
    static bool Closed(FileError& error) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        error = LastError();
        return false;
    }

    HANDLE file_;
};

bool StartsWith(const WString& text, const char16_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

WString SystemPath(const WString& path) {
    // MAX_PATH counts the terminating null.
    if (path.size() < MAX_PATH || StartsWith(path, u"\\\\?\\") || StartsWith(path, u"\\\\.\\"))
        return path;
    // The \\?\ form is taken as it is, so "/", "." and ".." must be resolved
    // first, and a relative name made whole.
    WString full(path.size() + MAX_PATH, u'\0');
    DWORD length = ::GetFullPathNameW(Wide(path), static_cast<DWORD>(full.size()),
                                      reinterpret_cast<LPWSTR>(full.data()), nullptr);
    if (length >= full.size()) {
        full.assign(length, u'\0');
        length = ::GetFullPathNameW(Wide(path), static_cast<DWORD>(full.size()),
                                    reinterpret_cast<LPWSTR>(full.data()), nullptr);
    }
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    if (StartsWith(full, u"\\\\?\\") || StartsWith(full, u"\\\\.\\")) return full;
    if (StartsWith(full, u"\\\\")) return u"\\\\?\\UNC\\" + full.substr(2);
    return u"\\\\?\\" + full;
}

WString Win32Files::FolderOf(const WString& path) const {
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator != WString::npos) return path.substr(0, separator + 1);
    // "C:talk.wav" lies in drive C's current folder.
    if (path.size() >= 2 && path[1] == u':') return path.substr(0, 2);
    return {};
}

std::unique_ptr<OutputFile> Win32Files::CreateNew(const WString& path, FileError& error) {
    // CREATE_NEW fails on any name that exists; with the reparse point
    // opened as itself, a link there is a name that exists too, never a
    // way to a file elsewhere.
    HANDLE file = ::CreateFileW(Wide(SystemPath(path)), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastError();
        error.exists = error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    return std::make_unique<Win32OutputFile>(file);
}

bool Win32Files::Rename(const WString& from, const WString& to, FileError& error) {
    if (::MoveFileExW(Wide(SystemPath(from)), Wide(SystemPath(to)),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = LastError();
    return false;
}

bool Win32Files::FlushFolder(const WString&, FileError&) {
    return true;
}

bool Win32Files::Remove(const WString& path) {
    return ::DeleteFileW(Wide(SystemPath(path))) != FALSE;
}

}  // namespace plat::win32
