// The Linux clock's local fields and the heap's zero-filled blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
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

TEST(LinuxHeap, BlocksAreZeroFilledAndImpossibleSizesFail) {
    lnx::LinuxHeap heap;
    for (std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, std::size_t{4410 * 2}, std::size_t{1} << 20}) {
        auto* block = static_cast<unsigned char*>(heap.AllocZeroed(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(block[i], 0) << bytes << " at " << i;
        heap.Free(block);
    }
    EXPECT_EQ(heap.AllocZeroed(std::numeric_limits<std::size_t>::max() / 2), nullptr);
    heap.Free(nullptr);
}

}  // namespace
