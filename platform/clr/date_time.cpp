/*
 * Converts between calendar fields and a single count of 100-ns ticks. The constructors and
 * FromFileTimeUtc check their input and throw before a value exists, so the getters can work on
 * ticks_ without checks. Date() undoes DaysFromCivil, and both shift by the same 306 days; the
 * time getters need only remainders and divisions.
 */
#include "platform/clr/date_time.h"

#include "platform/clr/exception.h"

namespace Platform::Clr {

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

// Days from 0001-01-01 of a date, by the era arithmetic of the proleptic Gregorian calendar
// (eras of 400 years, years counted from March so the leap day comes last).
int64_t DaysFromCivil(int year, int month, int day) {
    // January and February belong to the year before, as the counted year starts in March. For
    // 2000-02-29, y is 1999, era 4 and yearOfEra 399.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;  // years here are positive
    const int yearOfEra = y - era * 400;
    // Months count from March as 0 to February as 11, and (153 * m + 2) / 5 gives the days before
    // month m: 0, 31, 61, 92. For 29 February that is 337 + 29 - 1 = 365.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 306 days from 0000-03-01 (the epoch of this arithmetic) to 0001-01-01.
    return static_cast<int64_t>(era) * 146'097 + dayOfEra - 306;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second,
                   DateTimeKind kind)
    : kind_(kind) {
    // The month test must come before DaysIn, which uses the month as an array index.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysIn(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        throw ArgumentOutOfRangeException(
            u"Year, Month, and Day parameters describe an un-representable DateTime.");
    }
    // The seconds of a day fit an int; the 64-bit constants widen both products.
    ticks_ = DaysFromCivil(year, month, day) * kTicksPerDay +
             ((hour * 60 + minute) * 60 + second) * kTicksPerSecond;
}

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
    if (ticks < 0 || ticks > kMaxTicks) {
        throw ArgumentOutOfRangeException(
            u"Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    }
}

DateTime DateTime::FromFileTimeUtc(int64_t fileTime) {
    // Compares against the reduced limit before adding, because adding the epoch to a huge count
    // would overflow.
    if (fileTime < 0 || fileTime > kMaxTicks - kFileTimeEpoch) {
        throw ArgumentOutOfRangeException(u"Not a valid Win32 FileTime.");
    }
    return DateTime(fileTime + kFileTimeEpoch, DateTimeKind::Utc);
}

DateTime::Civil DateTime::Date() const noexcept {
    // Day 730178, which is 2000-02-29, gives z = 730484, era 4 and dayOfEra 146096.
    const int64_t z = ticks_ / kTicksPerDay + 306;
    const int64_t era = z / 146'097;
    const int64_t dayOfEra = z - era * 146'097;
    // Takes out the leap days passed so far so that a plain division by 365 works: (146096 - 100 +
    // 4 - 1) / 365 = 399. Without the last term, the final day of an era would fall into year 400.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula: day 365 gives mp 11, then day 365 - 337 + 1 = 29 and month 2,
    // which moves the year on to 2000.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

int DateTime::Year() const noexcept { return Date().year; }
int DateTime::Month() const noexcept { return Date().month; }
int DateTime::Day() const noexcept { return Date().day; }
int DateTime::Hour() const noexcept {
    return static_cast<int>(ticks_ % kTicksPerDay / (3600 * kTicksPerSecond));
}
int DateTime::Minute() const noexcept {
    // Days need no removal first, as a day is a whole number of hours.
    return static_cast<int>(ticks_ % (3600 * kTicksPerSecond) / (60 * kTicksPerSecond));
}
int DateTime::Second() const noexcept {
    return static_cast<int>(ticks_ % (60 * kTicksPerSecond) / kTicksPerSecond);
}
int DateTime::Millisecond() const noexcept {
    return static_cast<int>(ticks_ % kTicksPerSecond / 10'000);
}

}  // namespace Platform::Clr
