// Implements LinuxClock and LinuxHeap.
#include "platform/linux/LinuxServices.h"

#include <sys/mman.h>

#include <cstdint>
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

LinuxHeap::~LinuxHeap() {
    for (const auto& [block, length] : mapped_) munmap(block, length);
}

void* LinuxHeap::AllocZeroed(std::size_t bytes) {
    if (bytes >= kMappedFrom) return Map(bytes);
    // HeapAlloc of zero bytes gives a valid block; calloc(0) may give null.
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void* LinuxHeap::Map(std::size_t bytes) {
    constexpr std::size_t kHugePage = kMappedFrom;
    if (bytes > std::numeric_limits<std::size_t>::max() - 2 * kHugePage) return nullptr;
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page more than needed, so that an aligned stretch fits; the
    // ends around it go back at once. Fresh anonymous pages read as zero.
    const std::size_t reserved = length + kHugePage;
    void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t head = aligned - start;
    if (head > 0) munmap(raw, head);
    if (reserved - head > length)
        munmap(reinterpret_cast<void*>(aligned + length), reserved - head - length);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: a kernel without huge pages leaves the block as it is.
    madvise(block, length, MADV_HUGEPAGE);
    std::lock_guard lock(mutex_);
    mapped_[block] = length;
    return block;
}

void LinuxHeap::Free(void* block) {
    if (block == nullptr) return;
    {
        std::lock_guard lock(mutex_);
        const auto found = mapped_.find(block);
        if (found != mapped_.end()) {
            munmap(block, found->second);
            mapped_.erase(found);
            return;
        }
    }
    std::free(block);
}

}  // namespace lnx
