// Small services the program asks of the system: time, keys, tones,
// registry reads, the process heap and wave-in capture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Types.h"

namespace plat {

// Local calendar fields of a moment, in whole seconds.
struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Whole seconds since 1970-01-01 00:00 UTC; the part of a second is dropped.
    virtual std::int64_t NowSeconds() = 0;
    // The part of the current second NowSeconds drops, 0 to 999 ms, on the
    // same clock read as finely: a second read after it has run out is the
    // next one. For waiting until the time's text changes.
    virtual int MillisecondsIntoSecond() = 0;
    // Local calendar fields of a moment; false when it cannot be converted.
    virtual bool ToLocal(std::int64_t seconds, LocalTime& out) = 0;
    // Milliseconds on a clock that never jumps with the wall clock, from an
    // arbitrary origin. Safe from any thread: the wave-in callback stamps
    // its blocks with it.
    virtual std::int64_t MonotonicMilliseconds() = 0;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The key's 16-bit state as the user-interface thread's input sees it:
    // the top bit means down, bit 0 the toggle.
    virtual std::int16_t GetKeyState(int virtualKey) = 0;
};

class Tones {
public:
    virtual ~Tones() = default;
    // Returns when the tone has ended, blocking the calling thread for its
    // length; a sound system that stalls holds it at most 200 ms longer,
    // and a tone it cannot play is skipped without a word.
    virtual void Beep(unsigned frequencyHz, unsigned milliseconds) = 0;
    virtual void Sleep(unsigned milliseconds) = 0;
    // True while the clock runs, so that a beep may be asked for: whatever
    // it needs to sound at once is made ready. False lets the sound card
    // sleep. Never blocks.
    virtual void KeepReady(bool ready) = 0;
};

// An open registry key; closed when destroyed.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // Reads a value's data, whatever its type, into buffer. size holds the
    // buffer's size on entry and the bytes read on success. Fails when the
    // value is missing or larger than the buffer.
    virtual bool QueryValue(const WString& name, void* buffer, std::uint32_t& size) = 0;
};

// A value to store: a number (as REG_DWORD) or, when isText, a text (as
// REG_SZ, with its terminating zero).
struct StoredValue {
    WString name;
    bool isText = false;
    std::uint32_t number = 0;
    WString text;
    // A secret (a token): where the values share a file, the file is made
    // readable by the user alone, and stays so when written again.
    bool isPrivate = false;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Opens a key under the current user's hive for reading; null on failure.
    virtual std::unique_ptr<RegistryKey> OpenCurrentUserKey(const WString& path) = 0;
    // Writes values under a key of the current user's hive, creating the
    // key; every other value of the key stays as it is. False when they
    // could not all be written.
    virtual bool WriteCurrentUserValues(const WString& /*path*/,
                                        const std::vector<StoredValue>& /*values*/) {
        return false;
    }
};

class Heap {
public:
    virtual ~Heap() = default;
    // Zero-filled memory from the process heap, or null on failure.
    virtual void* AllocZeroed(std::size_t bytes) = 0;
    virtual void Free(void* block) = 0;
};

// Owns one block of the process heap; frees it when destroyed or reset.
template <class T>
class HeapPtr {
public:
    HeapPtr() = default;
    HeapPtr(Heap& heap, std::size_t bytes)
        : heap_(&heap), block_(static_cast<T*>(heap.AllocZeroed(bytes))) {}
    HeapPtr(HeapPtr&& other) noexcept : heap_(other.heap_), block_(other.block_) {
        other.block_ = nullptr;
    }
    HeapPtr& operator=(HeapPtr&& other) noexcept {
        if (this != &other) {
            reset();
            heap_ = other.heap_;
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    HeapPtr(const HeapPtr&) = delete;
    HeapPtr& operator=(const HeapPtr&) = delete;
    ~HeapPtr() { reset(); }

    void reset() {
        if (block_ != nullptr) heap_->Free(block_);
        block_ = nullptr;
    }
    T* get() const { return block_; }
    T* operator->() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    Heap* heap_ = nullptr;
    T* block_ = nullptr;
};

// Capture format, field for field as the wave-in interface takes it.
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t cbSize = 0;
};
constexpr std::uint16_t kWaveFormatPcm = 1;

// A capture block header. Its layout matches the one the Win32 wave-in
// interface fills in, so the device writes straight into it.
struct WaveHeader {
    char* data;
    std::uint32_t bufferLength;
    std::uint32_t bytesRecorded;
    std::uintptr_t user;
    std::uint32_t flags;
    std::uint32_t loops;
    WaveHeader* next;
    std::uintptr_t reserved;
};
constexpr std::uint32_t kWaveHeaderDone = 0x1;

// The device's message for a returned block.
constexpr unsigned kWimData = 0x3C0;
// The backend's message that the device or its sound server is gone: no
// block will come back until it is closed and opened again. Not every
// backend can tell; the recorder also judges a device that stops
// returning blocks as lost.
constexpr unsigned kWimLost = 0x3C8;

struct WaveInDevice;  // opaque to the program
using WaveInHandle = WaveInDevice*;

// Called by the device on a thread of its own.
using WaveInCallback = void (*)(WaveInHandle device, unsigned message, std::uintptr_t instance,
                                std::uintptr_t param1, std::uintptr_t param2);

// One input device as the menu lists it.
struct InputDevice {
    // Unique and the same from run to run: what the choice keeps.
    WString id;
    // What the user sees; equal names are told apart ("USB Audio (2)").
    WString name;
    bool operator==(const InputDevice&) const = default;
};

// The result of opening an input that is not there.
constexpr unsigned kWaveInNoSuchInput = 2;

// The wave-in protocol. Every result is 0 for success.
class WaveIn {
public:
    virtual ~WaveIn() = default;
    // True where a block's sound was captured just before the block came
    // back (a sound server that captures from when it is first asked for
    // data), false where the device captures from Start on and may hand
    // its blocks back late (a driver that buffers): then the sound of the
    // first block begins at Start, not a block's length before its return.
    virtual bool ReturnsBlocksAsCaptured() const { return true; }
    // The inputs as last known, in the system's order. Never waits on the
    // sound system, so the menu may ask as it opens: a backend keeps the
    // list current on a thread of its own, or reads it where that is quick.
    virtual std::vector<InputDevice> Inputs() { return {}; }
    // Opens the input of an id Inputs gave; kWaveInNoSuchInput when it is
    // not there. The rest as Open.
    virtual unsigned OpenInput(WaveInHandle* /*device*/, const WString& /*inputId*/,
                               const WaveFormat& /*format*/, WaveInCallback /*callback*/,
                               std::uintptr_t /*instance*/) {
        return kWaveInNoSuchInput;
    }
    // Opens the system's default input, which the system follows as it
    // changes (the wave mapper); kWaveInNoSuchInput where there is none,
    // and the program searches the devices in id order instead.
    virtual unsigned OpenDefault(WaveInHandle* /*device*/, const WaveFormat& /*format*/,
                                 WaveInCallback /*callback*/, std::uintptr_t /*instance*/) {
        return kWaveInNoSuchInput;
    }
    // Counts the changes of the system's default input that an open default
    // device does not follow by itself; a recording from the default moves
    // to the new one when it changes. 0 where the system follows them.
    virtual std::uint64_t DefaultChanges() { return 0; }
    virtual unsigned GetNumDevs() = 0;
    // Success means the device may be tried; the capabilities are not needed.
    virtual unsigned GetDevCaps(unsigned deviceId) = 0;
    virtual unsigned Open(WaveInHandle* device, unsigned deviceId, const WaveFormat& format,
                          WaveInCallback callback, std::uintptr_t instance) = 0;
    virtual unsigned PrepareHeader(WaveInHandle device, WaveHeader* header) = 0;
    // Queued headers are filled in order; a full or reset header gets its
    // bytesRecorded and the done flag, then a kWimData call.
    virtual unsigned AddBuffer(WaveInHandle device, WaveHeader* header) = 0;
    virtual unsigned Start(WaveInHandle device) = 0;
    virtual unsigned Stop(WaveInHandle device) = 0;
    // Hands every queued header back marked done, each with its kWimData call.
    virtual unsigned Reset(WaveInHandle device) = 0;
    virtual unsigned UnprepareHeader(WaveInHandle device, WaveHeader* header) = 0;
    // After it the callback is not called again.
    virtual unsigned Close(WaveInHandle device) = 0;
};

}  // namespace plat
