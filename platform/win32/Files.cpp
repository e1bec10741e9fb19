// Implements Win32Files and Win32Workers. The file handle and the thread
// handle each live in an object with copying deleted that closes it. A
// worker is a plain CreateThread thread, as MinGW's default thread model
// has no std::thread; the work travels to it on the heap.
#include "platform/win32/Files.h"

#include <new>
#include <string>
#include <utility>

#include "platform/win32/Win.h"

namespace plat::win32 {
namespace {

// The system's reason for the last error, without the line break it ends with.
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

class Win32OutputFile final : public OutputFile {
public:
    explicit Win32OutputFile(HANDLE file) : file_(file) {}
    ~Win32OutputFile() override {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    }
    Win32OutputFile(const Win32OutputFile&) = delete;
    Win32OutputFile& operator=(const Win32OutputFile&) = delete;

    bool Write(const void* data, std::size_t bytes, FileError& error) override {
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

    bool Close(FileError& error) override {
        // Flushing first lets a full disk or a lost share be reported here
        // rather than after the file was renamed into place.
        const bool flushed = ::FlushFileBuffers(file_) != FALSE;
        if (!flushed) error = LastError();
        const bool closed = ::CloseHandle(file_) != FALSE;
        file_ = INVALID_HANDLE_VALUE;
        if (flushed && !closed) error = LastError();
        return flushed && closed;
    }

private:
    HANDLE file_;
};

struct WorkerStart {
    std::function<void()> work;
};

DWORD WINAPI RunWork(LPVOID parameter) {
    auto* start = static_cast<WorkerStart*>(parameter);
    start->work();
    delete start;
    return 0;
}

class Win32Worker final : public Worker {
public:
    explicit Win32Worker(HANDLE thread) : thread_(thread) {}
    ~Win32Worker() override { Join(); }
    Win32Worker(const Win32Worker&) = delete;
    Win32Worker& operator=(const Win32Worker&) = delete;

    void Join() override {
        if (thread_ == nullptr) return;
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
        thread_ = nullptr;
    }

private:
    HANDLE thread_;
};

}  // namespace

std::unique_ptr<OutputFile> Win32Files::Create(const WString& path, FileError& error) {
    HANDLE file = ::CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastError();
        return nullptr;
    }
    return std::make_unique<Win32OutputFile>(file);
}

bool Win32Files::Rename(const WString& from, const WString& to, FileError& error) {
    if (::MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = LastError();
    return false;
}

bool Win32Files::Remove(const WString& path) {
    return ::DeleteFileW(Wide(path)) != FALSE;
}

std::unique_ptr<Worker> Win32Workers::Start(std::function<void()> work) {
    auto* start = new (std::nothrow) WorkerStart{std::move(work)};
    if (start == nullptr) return nullptr;
    HANDLE thread = ::CreateThread(nullptr, 0, &RunWork, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        return nullptr;
    }
    return std::make_unique<Win32Worker>(thread);
}

}  // namespace plat::win32
