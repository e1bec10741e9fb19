// Date-time value and span in the OLE representation: days since
// 1899-12-30 00:00 as a double, the fraction being the time of day, with a
// status. Pure arithmetic; the current moment comes from the platform clock.
#pragma once

#include <cstdint>

#include "platform/Services.h"
#include "platform/Types.h"

enum class DateTimeStatus : std::int32_t { Valid = 0, Invalid = 1, Null = 2 };

class CDateTimeSpan {
public:
    // The span of the given parts, added as ((h / 24 + d) + m / 1440) + s / 86400.
    static CDateTimeSpan FromParts(std::int32_t days, std::int32_t hours, std::int32_t minutes,
                                   std::int32_t seconds);

    double m_span = 0.0;
    DateTimeStatus m_status = DateTimeStatus::Valid;
};

class CDateTime {
public:
    // The moment given in local calendar fields; invalid when it does not
    // convert back to the same fields.
    static CDateTime FromLocalTime(const plat::LocalTime& local);
    // The platform's current moment, truncated to whole seconds.
    static CDateTime Now(plat::Clock& clock);

    // The value's fields, its time of day rounded to the nearest second.
    // False for a value outside the years 100 to 9999.
    bool GetFields(plat::LocalTime& out) const;

    // Each is -1 unless the value is valid and convertible.
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    // Subtracts a span in place, stepping over the negative-value encoding.
    CDateTime& operator-=(const CDateTimeSpan& span);

    // "%M:%S" for a valid value, "Invalid DateTime" or "" otherwise.
    plat::WString FormatMinutesSeconds() const;

    double m_dt = 0.0;
    DateTimeStatus m_status = DateTimeStatus::Valid;
};

// Whole seconds from start to now, both valid; the values' negative-day
// encoding is undone first.
std::int64_t ElapsedSeconds(const CDateTime& start, const CDateTime& now);

// Days from 1899-12-30 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromOleEpoch(int year, int month, int day);
