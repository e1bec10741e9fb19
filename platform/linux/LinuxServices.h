// The Linux backend's clock and process heap.
#pragma once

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

// The C heap: calloc gives the zero-filled blocks HeapAlloc does.
class LinuxHeap : public plat::Heap {
public:
    void* AllocZeroed(std::size_t bytes) override;
    void Free(void* block) override;
};

}  // namespace lnx
