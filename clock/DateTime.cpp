#include "clock/DateTime.h"

#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;
// 0100-01-01 and the day after 9999-12-31, in days from 1899-12-30.
constexpr double kFirstConvertibleDay = -657434.0;
constexpr double kEndOfConvertibleDays = 2958466.0;
constexpr double kSpanLimitDays = 3615897.0;

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

constexpr std::int64_t kOleEpochFromUnixEpoch =
    -25569;  // 1899-12-30 is 25569 days before 1970-01-01

bool SameFields(const plat::LocalTime& a, const plat::LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

}  // namespace

std::int64_t DaysFromOleEpoch(int year, int month, int day) {
    return DaysFromCivil(year, month, day) - kOleEpochFromUnixEpoch;
}

CDateTimeSpan CDateTimeSpan::FromParts(std::int32_t days, std::int32_t hours, std::int32_t minutes,
                                       std::int32_t seconds) {
    CDateTimeSpan span;
    span.m_span = ((hours / 24.0 + days) + minutes / 1440.0) + seconds / kSecondsPerDay;
    span.m_status = (span.m_span < -kSpanLimitDays || span.m_span > kSpanLimitDays)
                        ? DateTimeStatus::Invalid
                        : DateTimeStatus::Valid;
    return span;
}

CDateTime CDateTime::FromLocalTime(const plat::LocalTime& local) {
    CDateTime value;
    value.m_dt = static_cast<double>(DaysFromOleEpoch(local.year, local.month, local.day)) +
                 (local.hour * 3600 + local.minute * 60 + local.second) / kSecondsPerDay;
    plat::LocalTime back;
    value.m_status = value.GetFields(back) && SameFields(back, local) ? DateTimeStatus::Valid
                                                                      : DateTimeStatus::Invalid;
    return value;
}

CDateTime CDateTime::Now(plat::Clock& clock) {
    plat::LocalTime local;
    if (!clock.ToLocal(clock.NowSeconds(), local)) {
        CDateTime invalid;
        invalid.m_status = DateTimeStatus::Invalid;
        return invalid;
    }
    return FromLocalTime(local);
}

bool CDateTime::GetFields(plat::LocalTime& out) const {
    // Negative values count their time forward from their day, so every
    // value above the day before the first one still falls on that day.
    if (!(m_dt > kFirstConvertibleDay - 1.0 && m_dt < kEndOfConvertibleDays)) return false;
    // A negative value names its day by the integer part and counts its time
    // of day forward from there: -1.25 is 1899-12-29 06:00.
    double wholeDays = std::trunc(m_dt);
    std::int64_t secondOfDay =
        static_cast<std::int64_t>(std::floor(std::fabs(m_dt - wholeDays) * kSecondsPerDay + 0.5));
    if (secondOfDay >= 86400) {
        secondOfDay -= 86400;
        wholeDays += 1.0;
    }
    CivilFromDays(static_cast<std::int64_t>(wholeDays) + kOleEpochFromUnixEpoch, out.year,
                  out.month, out.day);
    if (out.year < 100 || out.year > 9999) return false;
    out.hour = static_cast<int>(secondOfDay / 3600);
    out.minute = static_cast<int>(secondOfDay / 60 % 60);
    out.second = static_cast<int>(secondOfDay % 60);
    return true;
}

namespace {
template <int plat::LocalTime::*Field>
int ReadField(const CDateTime& value) {
    plat::LocalTime fields;
    if (value.m_status != DateTimeStatus::Valid || !value.GetFields(fields)) return -1;
    return fields.*Field;
}
}  // namespace

int CDateTime::GetDay() const {
    return ReadField<&plat::LocalTime::day>(*this);
}
int CDateTime::GetHour() const {
    return ReadField<&plat::LocalTime::hour>(*this);
}
int CDateTime::GetMinute() const {
    return ReadField<&plat::LocalTime::minute>(*this);
}
int CDateTime::GetSecond() const {
    return ReadField<&plat::LocalTime::second>(*this);
}

CDateTime& CDateTime::operator-=(const CDateTimeSpan& span) {
    // Negative values keep the time of day counted forward from the day;
    // undo that encoding, subtract on a straight line, then redo it.
    double d = m_dt;
    if (d < 0.0) d = std::ceil(d) - (d - std::ceil(d));
    double r = d - span.m_span;
    if (r < 0.0) r = std::floor(r) + (std::floor(r) - r);
    m_dt = r;
    return *this;
}

plat::WString CDateTime::FormatMinutesSeconds() const {
    if (m_status == DateTimeStatus::Null) return u"";
    plat::LocalTime fields;
    if (m_status == DateTimeStatus::Invalid || !GetFields(fields)) return u"Invalid DateTime";
    // Written out by hand: formatted on every tick. The fields of a valid
    // time are 0 to 59.
    const auto digit = [](int value) { return static_cast<char16_t>(u'0' + value % 10); };
    return plat::WString{digit(fields.minute / 10), digit(fields.minute), u':',
                         digit(fields.second / 10), digit(fields.second)};
}

namespace {

// The OLE value as a plain count of days: before the epoch the day is
// negative but the time of day still counts forward.
double LinearDays(double value) {
    if (value >= 0.0) return value;
    const double day = std::trunc(value);
    return day - (value - day);
}

}  // namespace

std::int64_t ElapsedSeconds(const CDateTime& start, const CDateTime& now) {
    if (start.m_status != DateTimeStatus::Valid || now.m_status != DateTimeStatus::Valid) return 0;
    return std::llround((LinearDays(now.m_dt) - LinearDays(start.m_dt)) * 86400.0);
}
