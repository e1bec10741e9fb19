// The Linux clock's local fields and the heap's zero-filled blocks, the
// recording's block mapped in huge pages.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "platform/linux/LinuxServices.h"

namespace {

struct LocalCase {
    const char* zone;
    std::int64_t seconds;
    bool converts;
    plat::LocalTime expected;
};

class LocalTimeTest : public testing::TestWithParam<LocalCase> {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", GetParam().zone, 1);
        tzset();
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> saved_;
};

TEST_P(LocalTimeTest, GivesCalendarFields) {
    const LocalCase& c = GetParam();
    lnx::LinuxClock clock;
    plat::LocalTime out;
    ASSERT_EQ(clock.ToLocal(c.seconds, out), c.converts);
    if (!c.converts) return;
    EXPECT_EQ(out.year, c.expected.year);
    EXPECT_EQ(out.month, c.expected.month);
    EXPECT_EQ(out.day, c.expected.day);
    EXPECT_EQ(out.hour, c.expected.hour);
    EXPECT_EQ(out.minute, c.expected.minute);
    EXPECT_EQ(out.second, c.expected.second);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTimeTest,
    testing::Values(LocalCase{"UTC0", 0, true, {1970, 1, 1, 0, 0, 0}},
                    // A fixed zone nine hours east, written POSIX-style.
                    LocalCase{"JST-9", 0, true, {1970, 1, 1, 9, 0, 0}},
                    LocalCase{"UTC0", 951782399, true, {2000, 2, 28, 23, 59, 59}},
                    LocalCase{"UTC0", 951868800, true, {2000, 3, 1, 0, 0, 0}},
                    LocalCase{"UTC0", -1, true, {1969, 12, 31, 23, 59, 59}},
                    // Years beyond an int cannot be given.
                    LocalCase{"UTC0", std::numeric_limits<std::int64_t>::max(), false, {}}));

TEST(LinuxClock, NowIsTheSystemTime) {
    lnx::LinuxClock clock;
    const std::int64_t before = std::time(nullptr);
    const std::int64_t now = clock.NowSeconds();
    const std::int64_t after = std::time(nullptr);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(LinuxHeap, BlocksAreZeroFilledWritableAndImpossibleSizesFail) {
    lnx::LinuxHeap heap;
    constexpr std::size_t kMapped = lnx::LinuxHeap::kMappedFrom;
    // Small blocks from the C heap, and mapped ones: exactly the threshold,
    // and one that ends inside a huge page.
    for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4410 * 2},
                              std::size_t{1} << 20, kMapped - 1, kMapped, 3 * kMapped + 5}) {
        auto* block = static_cast<unsigned char*>(heap.AllocZeroed(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(block[i], 0) << bytes << " at " << i;
        std::memset(block, 0xA5, bytes);
        heap.Free(block);
    }
    // A block freed and asked for again reads as zero, wherever it lands.
    auto* again = static_cast<unsigned char*>(heap.AllocZeroed(kMapped));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::count(again, again + kMapped, 0), static_cast<std::ptrdiff_t>(kMapped));
    heap.Free(again);
    EXPECT_EQ(heap.AllocZeroed(std::numeric_limits<std::size_t>::max() / 2), nullptr);
    EXPECT_EQ(heap.AllocZeroed(std::numeric_limits<std::size_t>::max()), nullptr);
    heap.Free(nullptr);
}

bool KernelGivesHugePagesOnAdvice() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(file, modes);
    return modes.find("[always]") != std::string::npos ||
           modes.find("[madvise]") != std::string::npos;
}

long MinorFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A recording fills its block from start to end while the window's thread
// waits; each page it enters is a fault, a trap the program pays for.
TEST(LinuxHeap, ARecordingSizedBlockFillsWithAFaultPerHugePage) {
    if (!KernelGivesHugePagesOnAdvice()) GTEST_SKIP() << "this kernel gives no huge pages";
    lnx::LinuxHeap heap;
    constexpr std::size_t kBytes = 8 * lnx::LinuxHeap::kMappedFrom;
    constexpr std::size_t kSmallPage = 4096;
    auto* block = static_cast<unsigned char*>(heap.AllocZeroed(kBytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % lnx::LinuxHeap::kMappedFrom, 0u);
    const long before = MinorFaultsOfThisThread();
    // As the recorder writes it: a 200 ms block of 22050 Hz mono at a time.
    constexpr std::size_t kStep = 8820;
    for (std::size_t at = 0; at < kBytes; at += kStep)
        std::memset(block + at, 1, std::min(kStep, kBytes - at));
    const long faults = MinorFaultsOfThisThread() - before;
    heap.Free(block);
    // 4096 with small pages, 8 with huge ones; a huge page the kernel could
    // not find at once falls back to small ones, so some room is left.
    EXPECT_LT(faults, static_cast<long>(kBytes / kSmallPage / 4));
}

}  // namespace
