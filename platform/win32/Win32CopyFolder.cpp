// Implements Win32CopyFolder and the open copy it hands out, which reads,
// writes and renames the copy through the handle that holds it.
#include "platform/win32/Win32CopyFolder.h"

#include <utility>

#include "platform/win32/Win.h"
#include "platform/win32/Win32Files.h"

namespace plat::win32 {
namespace {

const FileError kLinkRefused{ERROR_CANT_ACCESS_FILE, u"フォルダがリンクになっています。"};
const FileError kNoProfile{ERROR_PATH_NOT_FOUND,
                           u"ユーザーのローカル アプリケーション データ フォルダがわかりません。"};
constexpr const char16_t* kLevels[] = {u"VARN2012", u"Orvane"};
constexpr DWORD kShareWithOthers = FILE_SHARE_READ;

// Only the program's own names are used: no separator, no stream, no device.
bool PlainName(const WString& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (const char16_t c : name) {
        if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c > 0x7F) return false;
    }
    return true;
}

class Win32OpenCopy final : public OpenCopy {
public:
    Win32OpenCopy(HANDLE file, WString folder) : file_(file), folder_(std::move(folder)) {}
    ~Win32OpenCopy() override { ::CloseHandle(file_); }
    Win32OpenCopy(const Win32OpenCopy&) = delete;
    Win32OpenCopy& operator=(const Win32OpenCopy&) = delete;

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes,
                 FileError& error) override {
        const auto* next = static_cast<const char*>(data);
        while (bytes > 0) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            const DWORD part = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
            DWORD written = 0;
            if (!::WriteFile(file_, next, part, &written, &at)) {
                error = LastError();
                return false;
            }
            next += written;
            offset += written;
            bytes -= written;
        }
        return true;
    }

    bool ReadAt(std::uint64_t offset, void* data, std::size_t bytes, std::size_t& read,
                FileError& error) override {
        read = 0;
        auto* next = static_cast<char*>(data);
        while (read < bytes) {
            OVERLAPPED at{};
            const std::uint64_t from = offset + read;
            at.Offset = static_cast<DWORD>(from);
            at.OffsetHigh = static_cast<DWORD>(from >> 32);
            const std::size_t left = bytes - read;
            const DWORD part = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
            DWORD got = 0;
            if (!::ReadFile(file_, next + read, part, &got, &at)) {
                if (::GetLastError() == ERROR_HANDLE_EOF) break;
                error = LastError();
                return false;
            }
            if (got == 0) break;
            read += got;
        }
        return true;
    }

    bool Size(std::uint64_t& size, FileError& error) override {
        LARGE_INTEGER length{};
        if (!::GetFileSizeEx(file_, &length)) {
            error = LastError();
            return false;
        }
        size = static_cast<std::uint64_t>(length.QuadPart);
        return true;
    }

    bool FlushData(FileError& error) override {
        if (::FlushFileBuffers(file_)) return true;
        error = LastError();
        return false;
    }

    bool RenameTo(const WString& name, FileError& error) override {
        if (!PlainName(name)) {
            ::SetLastError(ERROR_INVALID_NAME);
            error = LastError();
            return false;
        }
        // Renamed through the handle that holds it: FILE_RENAME_INFO with
        // a full name in the same folder, replacing nothing.
        const WString target = folder_ + name;
        const std::size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]());
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
        info->ReplaceIfExists = FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::copy(target.begin(), target.end(), reinterpret_cast<char16_t*>(info->FileName));
        if (!::SetFileInformationByHandle(file_, FileRenameInfo, info, static_cast<DWORD>(bytes))) {
            error = LastError();
            return false;
        }
        return true;
    }

private:
    HANDLE file_;
    WString folder_;
};

// Makes the folder where missing; false for a reparse point or a file.
bool MakeFolder(const WString& path, FileError& error) {
    if (!::CreateDirectoryW(Wide(path), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        error = LastError();
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(Wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = LastError();
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = kLinkRefused;
        return false;
    }
    return true;
}

}  // namespace

bool Win32CopyFolder::Prepare(FileError& error) {
    if (ready_) return true;
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        error = kNoProfile;
        return false;
    }
    WString path = FromWide(base, length);
    if (path.back() != u'\\') path += u'\\';
    for (const char16_t* level : kLevels) {
        path += level;
        if (!MakeFolder(path, error)) return false;
        path += u'\\';
    }
    path_ = path;
    ready_ = true;
    return true;
}

std::vector<WString> Win32CopyFolder::Names() {
    std::vector<WString> names;
    if (!ready_) return names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(Wide(path_ + u"*"), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & skip) != 0) continue;
        const WString name =
            FromWide(found.cFileName, std::char_traits<wchar_t>::length(found.cFileName));
        if (PlainName(name)) names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

std::unique_ptr<OpenCopy> Win32CopyFolder::Create(const WString& name, FileError& error) {
    if (!ready_ || !PlainName(name)) {
        ::SetLastError(ready_ ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
        error = LastError();
        return nullptr;
    }
    HANDLE file = ::CreateFileW(Wide(path_ + name), GENERIC_READ | GENERIC_WRITE | DELETE,
                                kShareWithOthers, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastError();
        error.exists = error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    return std::make_unique<Win32OpenCopy>(file, path_);
}

std::unique_ptr<OpenCopy> Win32CopyFolder::Open(const WString& name, CopyOpenError& error) {
    if (!ready_ || !PlainName(name)) {
        ::SetLastError(ready_ ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
        error.error = LastError();
        return nullptr;
    }
    HANDLE file = ::CreateFileW(Wide(path_ + name), GENERIC_READ | GENERIC_WRITE | DELETE,
                                kShareWithOthers, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error.error = LastError();
        error.held = error.error.code == ERROR_SHARING_VIOLATION;
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ::CloseHandle(file);
        error.error = kLinkRefused;
        return nullptr;
    }
    return std::make_unique<Win32OpenCopy>(file, path_);
}

bool Win32CopyFolder::Remove(const WString& name) {
    if (!ready_ || !PlainName(name)) return false;
    return ::DeleteFileW(Wide(path_ + name)) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool Win32CopyFolder::FreeBytes(std::uint64_t& bytes, FileError& error) {
    ULARGE_INTEGER available{};
    if (!ready_ || !::GetDiskFreeSpaceExW(Wide(path_), &available, nullptr, nullptr)) {
        error = LastError();
        return false;
    }
    bytes = available.QuadPart;
    return true;
}

std::uint32_t Win32CopyFolder::ProcessId() const {
    return ::GetCurrentProcessId();
}

}  // namespace plat::win32
