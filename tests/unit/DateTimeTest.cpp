// The date-time arithmetic the clock is built on.
#include <gtest/gtest.h>

#include <utility>

#include "clock/DateTime.h"

namespace {

// Builds a date-time from local fields without checking them here; impossible fields show up as an
// Invalid status in the result.
CDateTime At(int y, int mo, int d, int h, int mi, int s) {
    return CDateTime::FromLocalTime(plat::LocalTime{y, mo, d, h, mi, s});
}

TEST(DateTimeSpan, PartsAreAddedInOrderAsDays) {
    const CDateTimeSpan span = CDateTimeSpan::FromParts(16, 14, 30, 15);
    // Hours, minutes and seconds become fractions of a day, about 16.60434 in all. The sum is
    // written in the order the parts are added, since floating-point rounding depends on it.
    EXPECT_DOUBLE_EQ(span.m_span, ((14 / 24.0 + 16) + 30 / 1440.0) + 15 / 86400.0);
    EXPECT_EQ(span.m_status, DateTimeStatus::Valid);
}

TEST(DateTimeSpan, FourMinusOnePartsGiveAValidNegativeSpan) {
    // Four times -1 is also what the field reads return for a date-time that isn't valid. A span
    // built from those reads is therefore an ordinary one of about -1.04237 days, and its status
    // gives no hint of the bad source.
    const CDateTimeSpan span = CDateTimeSpan::FromParts(-1, -1, -1, -1);
    EXPECT_DOUBLE_EQ(span.m_span, -(1 + 1 / 24.0 + 1 / 1440.0 + 1 / 86400.0));
    EXPECT_EQ(span.m_status, DateTimeStatus::Valid);
}

TEST(DateTimeSpan, OutsideTheRangeIsInvalid) {
    struct Case {
        int days;
        DateTimeStatus status;
    };
    // The last valid day count is 3615897 in both directions; each pair steps over that limit by
    // one.
    for (const Case& c :
         {Case{3615897, DateTimeStatus::Valid}, Case{3615898, DateTimeStatus::Invalid},
          Case{-3615897, DateTimeStatus::Valid}, Case{-3615898, DateTimeStatus::Invalid}}) {
        EXPECT_EQ(CDateTimeSpan::FromParts(c.days, 0, 0, 0).m_status, c.status) << c.days;
    }
}

TEST(DateTime, FieldsRoundToTheNearestSecond) {
    struct Case {
        double value;
        plat::LocalTime expected;
    };
    // The whole part counts days from 1899-12-30 and the size of the fraction is the time of day,
    // whatever the sign. So 0.5 and -0.5 are the same noon, and 0.4 of a second rounds down where
    // 0.6 rounds up.
    const Case cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0}},
        {0.5 + 0.4 / 86400, {1899, 12, 30, 12, 0, 0}},
        {0.5 + 0.6 / 86400, {1899, 12, 30, 12, 0, 1}},
        {1.0 - 0.2 / 86400, {1899, 12, 31, 0, 0, 0}},  // rounds to 24:00, the next day
        {-1.25, {1899, 12, 29, 6, 0, 0}},              // day counted back, time forward
        {-0.5, {1899, 12, 30, 12, 0, 0}},
        {2.0, {1900, 1, 1, 0, 0, 0}},
        {46372.5, {2026, 12, 16, 12, 0, 0}},
    };
    for (const Case& c : cases) {
        CDateTime value;
        value.m_dt = c.value;
        plat::LocalTime f;
        // Stops at a failed conversion, because the fields compared below would then mean nothing.
        ASSERT_TRUE(value.GetFields(f)) << c.value;
        EXPECT_EQ(f.year, c.expected.year) << c.value;
        EXPECT_EQ(f.month, c.expected.month) << c.value;
        EXPECT_EQ(f.day, c.expected.day) << c.value;
        EXPECT_EQ(f.hour, c.expected.hour) << c.value;
        EXPECT_EQ(f.minute, c.expected.minute) << c.value;
        EXPECT_EQ(f.second, c.expected.second) << c.value;
    }
}

TEST(DateTime, ValuesOutsideYears100To9999CannotBeConverted) {
    // The first two lie one day outside the range, whose ends are -657434 (0100-01-01) and 2958465
    // (9999-12-31). The values of 1e12 days don't fit a 32-bit int, so the range has to be checked
    // before any narrowing to one.
    for (double value : {-657435.0, 2958466.0, 1e12, -1e12}) {
        CDateTime dt;
        dt.m_dt = value;
        plat::LocalTime f;
        EXPECT_FALSE(dt.GetFields(f)) << value;
        // Only m_dt was set, so the -1 and the text below come from the failed conversion and not
        // from a status assigned here.
        EXPECT_EQ(dt.GetSecond(), -1) << value;
        EXPECT_EQ(dt.FormatMinutesSeconds(), u"Invalid DateTime") << value;
    }
    // The first day, with its time of day counted forward from its start.
    for (const auto& [value, hour] : {std::pair{-657434.0, 0}, std::pair{-657434.5, 12}}) {
        CDateTime first;
        first.m_dt = value;
        plat::LocalTime f;
        // -657434.5 is the smaller number, yet it is noon of the same first day, so a plain
        // comparison with -657434.0 would wrongly reject it.
        ASSERT_TRUE(first.GetFields(f)) << value;
        EXPECT_EQ(f.year, 100) << value;
        EXPECT_EQ(f.month, 1) << value;
        EXPECT_EQ(f.day, 1) << value;
        EXPECT_EQ(f.hour, hour) << value;
    }
}

TEST(DateTime, LocalFieldsThatDoNotRoundTripAreInvalid) {
    EXPECT_EQ(At(2026, 12, 16, 14, 30, 15).m_status, DateTimeStatus::Valid);
    // 30 February would normalise to 2 March, so the fields read back differ from those given.
    // Hour 24 on the next line would likewise become the following day.
    EXPECT_EQ(At(2026, 2, 30, 0, 0, 0).m_status, DateTimeStatus::Invalid);
    EXPECT_EQ(At(2026, 1, 1, 24, 0, 0).m_status, DateTimeStatus::Invalid);
    // One year below the lowest that can be represented, 100.
    EXPECT_EQ(At(99, 12, 31, 0, 0, 0).m_status, DateTimeStatus::Invalid);
}

TEST(DateTime, FieldReadsAreMinusOneUnlessValid) {
    CDateTime value = At(2026, 12, 16, 14, 30, 15);
    EXPECT_EQ(value.GetDay(), 16);
    EXPECT_EQ(value.GetHour(), 14);
    EXPECT_EQ(value.GetMinute(), 30);
    EXPECT_EQ(value.GetSecond(), 15);
    // Only the status changes and m_dt still holds the date, so each -1 below is due to the status
    // check alone.
    value.m_status = DateTimeStatus::Invalid;
    EXPECT_EQ(value.GetDay(), -1);
    EXPECT_EQ(value.GetHour(), -1);
    EXPECT_EQ(value.GetMinute(), -1);
    EXPECT_EQ(value.GetSecond(), -1);
}

TEST(DateTime, FormatFollowsTheStatus) {
    CDateTime value = At(2026, 12, 16, 14, 5, 7);
    EXPECT_EQ(value.FormatMinutesSeconds(), u"05:07");
    // The stored value stays the same throughout, so the status alone picks the text: minutes and
    // seconds, nothing for Null, or a fixed message for Invalid.
    value.m_status = DateTimeStatus::Null;
    EXPECT_EQ(value.FormatMinutesSeconds(), u"");
    value.m_status = DateTimeStatus::Invalid;
    EXPECT_EQ(value.FormatMinutesSeconds(), u"Invalid DateTime");
}

TEST(DateTime, SubtractingTheStartSpanLeavesTheElapsedMinutesAndSeconds) {
    struct Case {
        CDateTime start;
        CDateTime now;
        const char16_t* text;
    };
    // Only minutes and seconds are shown, so whole hours drop out: 14:00:00 to 15:00:00 gives
    // 00:00, and an hour more than 05:30 still gives 05:30.
    const Case cases[] = {
        {At(2026, 12, 16, 14, 30, 15), At(2026, 12, 16, 14, 35, 20), u"05:05"},
        {At(2026, 12, 16, 14, 0, 0), At(2026, 12, 16, 14, 59, 59), u"59:59"},
        {At(2026, 12, 16, 14, 0, 0), At(2026, 12, 16, 15, 0, 0), u"00:00"},
        {At(2026, 12, 16, 14, 0, 0), At(2026, 12, 16, 15, 5, 30), u"05:30"},
        {At(2026, 12, 10, 23, 59, 0), At(2026, 12, 11, 0, 1, 0), u"02:00"},
        {At(2026, 5, 31, 23, 59, 0), At(2026, 6, 1, 0, 1, 0), u"02:00"},
        {At(2026, 3, 1, 0, 0, 10), At(2026, 3, 1, 0, 7, 20), u"07:10"},   // February before it
        {At(2026, 1, 1, 0, 0, 0), At(2026, 1, 1, 0, 0, 1), u"00:01"},     // the year before
        {At(2024, 3, 31, 23, 0, 0), At(2024, 4, 1, 1, 15, 0), u"15:00"},  // leap February
    };
    for (const Case& c : cases) {
        // The subtraction changes its left side, so it works on a copy of the table's value.
        CDateTime now = c.now;
        // The span holds the start's day of the month and time, but not its month or year. In the
        // first row, 16 days and 14:30:15 taken from 2026-12-16 14:35:20 leave 2026-11-30
        // 00:05:05: the date is meaningless, the minutes and seconds are right. From 31 May 23:59
        // to 1 June 00:01 the result is 30 April 00:02:00, so crossing a month does no harm.
        now -= CDateTimeSpan::FromParts(c.start.GetDay(), c.start.GetHour(), c.start.GetMinute(),
                                        c.start.GetSecond());
        EXPECT_EQ(now.FormatMinutesSeconds(), c.text);
    }
}

TEST(DateTime, SubtractionStepsOverTheNegativeEncoding) {
    // -1.25 is 1899-12-29 06:00: a straight-line value of -0.75.
    CDateTime value;
    value.m_dt = -1.25;
    // On the straight line -0.75 - 0.25 is -1.0, which is encoded as -1.0 too. Subtracting from
    // the raw -1.25 would give -1.5, noon instead of midnight.
    value -= CDateTimeSpan{0.25, DateTimeStatus::Valid};
    EXPECT_DOUBLE_EQ(value.m_dt, -1.0);  // 1899-12-29 00:00
    value.m_dt = 0.25;
    // 0.25 - 0.5 is -0.25 on the straight line: day -1 plus 0.75 of a day, encoded as -1.75. Left
    // as -0.25 it would read as 06:00 on 1899-12-30, later than the start.
    value -= CDateTimeSpan{0.5, DateTimeStatus::Valid};
    EXPECT_DOUBLE_EQ(value.m_dt, -1.75);  // 1899-12-29 18:00
    value.m_status = DateTimeStatus::Invalid;
    // With both sides invalid the result has to stay invalid, even though the span itself is zero.
    value -= CDateTimeSpan{0.0, DateTimeStatus::Invalid};
    EXPECT_EQ(value.m_status, DateTimeStatus::Invalid);
}

}  // namespace
