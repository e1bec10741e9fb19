// A settable wall clock with a settable offset from UTC to local time, so
// tests can move time and model a clock change without sleeping.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Services.h"

namespace fake {

class FakeClock : public plat::Clock {
public:
    std::int64_t NowSeconds() override { return now_; }
    int MillisecondsIntoSecond() override { return intoSecond_; }
    // Civil fields of (seconds + offset), proleptic Gregorian calendar; false
    // when the sum overflows or the year does not fit an int.
    bool ToLocal(std::int64_t seconds, plat::LocalTime& out) override;
    std::int64_t MonotonicMilliseconds() override { return monotonicMs_.load(); }

    void SetNow(std::int64_t secondsSinceEpoch) { now_ = secondsSinceEpoch; }
    void Advance(std::int64_t seconds) { now_ += seconds; }
    // The wall clock moves in whole seconds; this sets where in the
    // current one it is.
    void SetMillisecondsIntoSecond(int ms) { intoSecond_ = ms; }
    // The monotonic clock moves only when a test moves it; it may be read
    // from a fake device's thread.
    void AdvanceMilliseconds(std::int64_t ms) { monotonicMs_.fetch_add(ms); }
    // Local = UTC + offset; changing it models a change of the clock.
    void SetUtcOffset(std::int64_t seconds) { offset_ = seconds; }
    void SetLocalConversionFails(bool fails) { conversionFails_ = fails; }
    int ToLocalCalls() const { return toLocalCalls_; }

    // The moment whose local fields (with that offset) are the ones given.
    static std::int64_t FromLocal(int year, int month, int day, int hour, int minute, int second,
                                  std::int64_t offset = 0);

private:
    std::int64_t now_ = 0;
    std::int64_t offset_ = 0;
    int intoSecond_ = 0;
    bool conversionFails_ = false;
    int toLocalCalls_ = 0;
    std::atomic<std::int64_t> monotonicMs_{0};
};

}  // namespace fake
