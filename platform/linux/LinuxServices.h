// The Linux backend's clock and process heap.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>

#include "platform/Services.h"

namespace lnx {

// The system's wall clock and its local time zone (TZ, /etc/localtime);
// CLOCK_MONOTONIC for the clock that never jumps.
class LinuxClock : public plat::Clock {
public:
    std::int64_t NowSeconds() override;
    int MillisecondsIntoSecond() override;
    bool ToLocal(std::int64_t seconds, plat::LocalTime& out) override;
    std::int64_t MonotonicMilliseconds() override;
};

// Zero-filled blocks as HeapAlloc gives them. Small ones come from the C
// heap. A block of kMappedFrom bytes or more (the recording, written from
// its start to its end over the hours) is mapped on its own, aligned to and
// asking for huge pages: filling it then costs one page fault every 2 MB,
// 47 s of sound, instead of one every 4 KB, ten a second on the window's
// thread. Where the kernel gives no huge pages, it stays ordinary memory.
class LinuxHeap : public plat::Heap {
public:
    static constexpr std::size_t kMappedFrom = std::size_t{2} << 20;

    LinuxHeap() = default;
    // Unmaps what the program did not free.
    ~LinuxHeap() override;
    LinuxHeap(const LinuxHeap&) = delete;
    LinuxHeap& operator=(const LinuxHeap&) = delete;

    void* AllocZeroed(std::size_t bytes) override;
    void Free(void* block) override;

private:
    void* Map(std::size_t bytes);

    std::mutex mutex_;
    std::map<void*, std::size_t> mapped_;  // block -> its mapped length
};

}  // namespace lnx
