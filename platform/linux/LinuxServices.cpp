// Implements LinuxClock and LinuxHeap.
#include "platform/linux/LinuxServices.h"

#include <cstdlib>
#include <ctime>
#include <limits>

namespace lnx {

namespace {

// time() reads the coarse clock, which runs up to a scheduler tick behind:
// both parts of the time come from the fine one, so they agree.
timespec WallClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

}  // namespace

std::int64_t LinuxClock::NowSeconds() {
    return static_cast<std::int64_t>(WallClock().tv_sec);
}

int LinuxClock::MillisecondsIntoSecond() {
    return static_cast<int>(WallClock().tv_nsec / 1000000);
}

std::int64_t LinuxClock::MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool LinuxClock::ToLocal(std::int64_t seconds, plat::LocalTime& out) {
    if (seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max())
        return false;
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // localtime_r fails (null) where the year does not fit an int.
    if (localtime_r(&moment, &fields) == nullptr) return false;
    out.year = fields.tm_year + 1900;
    out.month = fields.tm_mon + 1;
    out.day = fields.tm_mday;
    out.hour = fields.tm_hour;
    out.minute = fields.tm_min;
    out.second = fields.tm_sec;
    return true;
}

void* LinuxHeap::AllocZeroed(std::size_t bytes) {
    // HeapAlloc of zero bytes gives a valid block; calloc(0) may give null.
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void LinuxHeap::Free(void* block) {
    std::free(block);
}

}  // namespace lnx
