// Implements Clock, Keyboard, Tones, Registry (with its key type) and Heap
// on the C runtime, USER32, KERNEL32 and ADVAPI32. Failures come back as
// the contract's plain results: false, null or an untouched output.
// A registry value is read whatever its type; the caller knows the size it
// expects, so the type is not asked for.
#include "platform/win32/Win32Services.h"

#include <ctime>

#include "platform/win32/Win.h"

namespace plat::win32 {
namespace {

// An open key, closed when the program lets go of it.
class Win32RegistryKey final : public RegistryKey {
public:
    explicit Win32RegistryKey(HKEY key) : key_(key) {}
    ~Win32RegistryKey() override { ::RegCloseKey(key_); }
    Win32RegistryKey(const Win32RegistryKey&) = delete;
    Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

    bool QueryValue(const WString& name, void* buffer, std::uint32_t& size) override {
        DWORD bytes = size;
        const LONG result = ::RegQueryValueExW(key_, Wide(name), nullptr, nullptr,
                                               static_cast<BYTE*>(buffer), &bytes);
        if (result != ERROR_SUCCESS) return false;
        size = bytes;
        return true;
    }

private:
    HKEY key_;
};

}  // namespace

std::int64_t Win32Clock::NowSeconds() {
    return ::_time64(nullptr);
}

int Win32Clock::MillisecondsIntoSecond() {
    // _time64 reads the same system time, in whole seconds.
    SYSTEMTIME now{};
    ::GetSystemTime(&now);
    return now.wMilliseconds;
}

std::int64_t Win32Clock::MonotonicMilliseconds() {
    return static_cast<std::int64_t>(::GetTickCount64());
}

bool Win32Clock::ToLocal(std::int64_t seconds, LocalTime& out) {
    const __time64_t moment = seconds;
    std::tm fields{};
    if (::_localtime64_s(&fields, &moment) != 0) return false;
    out.year = fields.tm_year + 1900;
    out.month = fields.tm_mon + 1;
    out.day = fields.tm_mday;
    out.hour = fields.tm_hour;
    out.minute = fields.tm_min;
    out.second = fields.tm_sec;
    return true;
}

std::int16_t Win32Keyboard::GetKeyState(int virtualKey) {
    return ::GetKeyState(virtualKey);
}

void Win32Tones::Beep(unsigned frequencyHz, unsigned milliseconds) {
    ::Beep(frequencyHz, milliseconds);
}

void Win32Tones::Sleep(unsigned milliseconds) {
    ::Sleep(milliseconds);
}

std::unique_ptr<RegistryKey> Win32Registry::OpenCurrentUserKey(const WString& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return std::make_unique<Win32RegistryKey>(key);
}

bool Win32Registry::WriteCurrentUserValues(const WString& path,
                                           const std::vector<StoredValue>& values) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const Win32RegistryKey owner(key);  // closes it
    bool all = true;
    for (const StoredValue& value : values) {
        LONG result = ERROR_SUCCESS;
        if (value.isText) {
            const DWORD bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(char16_t));
            result = ::RegSetValueExW(key, Wide(value.name), 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(value.text.c_str()), bytes);
        } else {
            const DWORD number = value.number;
            result = ::RegSetValueExW(key, Wide(value.name), 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&number), sizeof number);
        }
        all = all && result == ERROR_SUCCESS;
    }
    return all;
}

void* Win32Heap::AllocZeroed(std::size_t bytes) {
    return ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
}

void Win32Heap::Free(void* block) {
    if (block != nullptr) ::HeapFree(::GetProcessHeap(), 0, block);
}

}  // namespace plat::win32
