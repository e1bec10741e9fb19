// Implements the small system services of plat: Clock (_time64 and
// _localtime64_s), Keyboard (GetKeyState), Tones (Beep and Sleep),
// Registry (RegOpenKeyExW/RegQueryValueExW to read, RegCreateKeyExW/
// RegSetValueExW to write, under HKEY_CURRENT_USER, the key closed by its
// owner) and Heap (HeapAlloc with HEAP_ZERO_MEMORY and HeapFree on the
// process heap). None of them keeps state of its own.
#pragma once

#include "platform/Services.h"

namespace plat::win32 {

class Win32Clock final : public Clock {
public:
    std::int64_t NowSeconds() override;
    int MillisecondsIntoSecond() override;
    bool ToLocal(std::int64_t seconds, LocalTime& out) override;
    std::int64_t MonotonicMilliseconds() override;
};

class Win32Keyboard final : public Keyboard {
public:
    std::int16_t GetKeyState(int virtualKey) override;
};

class Win32Tones final : public Tones {
public:
    void Beep(unsigned frequencyHz, unsigned milliseconds) override;
    void Sleep(unsigned milliseconds) override;
    // Beep needs no stream to be opened ahead.
    void KeepReady(bool) override {}
};

class Win32Registry final : public Registry {
public:
    std::unique_ptr<RegistryKey> OpenCurrentUserKey(const WString& path) override;
    // RegCreateKeyExW and RegSetValueExW, as REG_DWORD or REG_SZ.
    bool WriteCurrentUserValues(const WString& path,
                                const std::vector<StoredValue>& values) override;
};

class Win32Heap final : public Heap {
public:
    void* AllocZeroed(std::size_t bytes) override;
    void Free(void* block) override;
};

}  // namespace plat::win32
