// Implements FakeClock: civil-date conversion by the days-from-civil method.
#include "platform/fake/FakeClock.h"

#include <climits>

namespace fake {
namespace {

// Turns seconds into calendar fields and back with whole-number arithmetic, in 400-year eras of
// 146097 days and years that begin in March, so the leap day comes last. ToLocal adds the offset,
// splits the sum into a day and the seconds within it, and hands the day to CivilFromDays.
// FromLocal goes the other way through DaysFromCivil and takes the offset off at the end.
constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds down where plain division rounds toward zero, so times before 1970 fall on the right day:
// -1 second gives day -1 with 86399 seconds left, 23:59:59.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // March is month 0, February 11. For 1970-01-01, y is 1969, mp 10, doy 306 and doe 135080 in
    // era 4, which comes out as day 0.
    const std::int64_t mp = (m + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

bool FakeClock::ToLocal(std::int64_t seconds, plat::LocalTime& out) {
    ++toLocalCalls_;
    if (conversionFails_) return false;
    std::int64_t local = 0;
    if (__builtin_add_overflow(seconds, offset_, &local)) return false;
    const std::int64_t days = FloorDiv(local, kSecondsPerDay);
    const std::int64_t rest = local - days * kSecondsPerDay;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    if (year < INT_MIN || year > INT_MAX) return false;
    out.year = static_cast<int>(year);
    out.month = month;
    out.day = day;
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest / 60 % 60);
    out.second = static_cast<int>(rest % 60);
    return true;
}

std::int64_t FakeClock::FromLocal(int year, int month, int day, int hour, int minute, int second,
                                  std::int64_t offset) {
    return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600LL + minute * 60LL +
           second - offset;
}

}  // namespace fake
