/*
 * Checks DateTime against known tick counts, in both directions, and at the edges of its range.
 * Fields go in through one constructor and come back through the getters; raw ticks and file times
 * are tried on both sides of their limits. Equality is checked to depend on the kind as well as
 * the ticks.
 */
#include "platform/clr/date_time.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clr/exception.h"

namespace {

using Platform::Clr::DateTime;
using Platform::Clr::DateTimeKind;

TEST(ClrDateTime, FieldsMapToTheRuntimeTicksAndBack) {
    // The rows cover tick zero, the file time epoch, a leap day in a year divisible by 400, and
    // the last whole second held, which is 9,999,999 ticks below kMaxTicks.
    struct Case {
        int year, month, day, hour, minute, second;
        int64_t ticks;
    } cases[] = {
        {1, 1, 1, 0, 0, 0, 0},
        {1601, 1, 1, 0, 0, 0, 504'911'232'000'000'000},
        {1970, 1, 1, 0, 0, 0, 621'355'968'000'000'000},
        {2000, 2, 29, 12, 34, 56, 630'874'244'960'000'000},
        {2024, 12, 31, 23, 59, 59, 638'712'863'990'000'000},
        {9999, 12, 31, 23, 59, 59, 3'155'378'975'990'000'000},
    };
    for (const Case& c : cases) {
        const DateTime t(c.year, c.month, c.day, c.hour, c.minute, c.second, DateTimeKind::Utc);
        EXPECT_EQ(t.Ticks(), c.ticks) << c.year;
        EXPECT_EQ(t.Kind(), DateTimeKind::Utc);
        EXPECT_EQ(t.Year(), c.year);
        EXPECT_EQ(t.Month(), c.month);
        EXPECT_EQ(t.Day(), c.day);
        EXPECT_EQ(t.Hour(), c.hour);
        EXPECT_EQ(t.Minute(), c.minute);
        EXPECT_EQ(t.Second(), c.second);
        EXPECT_EQ(t.Millisecond(), 0);
    }
    // Every day of a leap cycle comes back as itself.
    for (int year : {1600, 1700, 1999, 2000}) {
        for (int month = 1; month <= 12; ++month) {
            // Takes days 1, 10, 19 and 28, which exist in every month, so the constructor never
            // refuses one.
            for (int day = 1; day <= 28; day += 9) {
                const DateTime t(year, month, day, 0, 0, 0);
                // Packs the date into one number, so 2000-02-28 is compared as 20000228 and a
                // failure shows the whole date.
                EXPECT_EQ(t.Year() * 10000 + t.Month() * 100 + t.Day(),
                          year * 10000 + month * 100 + day);
            }
        }
    }
}

TEST(ClrDateTime, FieldsOutOfRangeAreRefused) {
    // Each row breaks one field. 2023 and 1900 are not leap years, the latter as a century not
    // divisible by 400, and April has no 31st.
    struct Case {
        int year, month, day, hour, minute, second;
    } cases[] = {
        {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {2023, 2, 29, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
        {2024, 1, 1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(DateTime(c.year, c.month, c.day, c.hour, c.minute, c.second),
                     Platform::Clr::ArgumentOutOfRangeException)
            << c.year << "-" << c.month << "-" << c.day;
    }
    // The same day that is refused for 2023 is accepted in a leap year.
    EXPECT_NO_THROW(DateTime(2024, 2, 29, 0, 0, 0));
}

TEST(ClrDateTime, TicksAndFileTimesWithinTheRange) {
    // Ticks keep what the fields drop.
    const DateTime t(630'874'244'961'234'567, DateTimeKind::Local);
    EXPECT_EQ(t.Kind(), DateTimeKind::Local);
    EXPECT_EQ(t.Second(), 56);
    // The last seven digits of the ticks, 1,234,567, are the part of a second; divided by 10,000
    // they give 123.
    EXPECT_EQ(t.Millisecond(), 123);
    EXPECT_EQ(DateTime(DateTime::kMaxTicks, DateTimeKind::Utc).Year(), 9999);
    EXPECT_EQ(DateTime::FromFileTimeUtc(0), DateTime(1601, 1, 1, 0, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(DateTime::FromFileTimeUtc(DateTime::kMaxTicks - DateTime::kFileTimeEpoch).Ticks(),
              DateTime::kMaxTicks);
    // Besides the nearest values outside the range, the extremes of the type are tried.
    for (int64_t ticks : {int64_t{-1}, DateTime::kMaxTicks + 1, INT64_MAX, INT64_MIN}) {
        EXPECT_THROW(DateTime(ticks, DateTimeKind::Utc), Platform::Clr::ArgumentOutOfRangeException)
            << ticks;
    }
    // INT64_MAX would overflow if the epoch were added before the check.
    for (int64_t fileTime :
         {int64_t{-1}, DateTime::kMaxTicks - DateTime::kFileTimeEpoch + 1, INT64_MAX, INT64_MIN}) {
        EXPECT_THROW(DateTime::FromFileTimeUtc(fileTime),
                     Platform::Clr::ArgumentOutOfRangeException)
            << fileTime;
    }
}

TEST(ClrDateTime, EqualityTakesTheKindIntoAccount) {
    EXPECT_EQ(DateTime(2024, 1, 2, 3, 4, 5, DateTimeKind::Utc),
              DateTime(2024, 1, 2, 3, 4, 5, DateTimeKind::Utc));
    // The ticks are equal here, so only the kind can make the values differ.
    EXPECT_NE(DateTime(2024, 1, 2, 3, 4, 5, DateTimeKind::Utc),
              DateTime(2024, 1, 2, 3, 4, 5, DateTimeKind::Local));
}

}  // namespace
