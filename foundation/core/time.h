// Points in time as 100-ns ticks since 1601 UTC, the replaceable wall clock that converts them to
// local time, and the ISO 8601 text forms of dates and times.
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/systime.h"

namespace WexoUtils {

// 0 means UTC; any other value means the machine's local time zone.
enum class TimeZone : int32_t { UTC = 0, Local = 1 };

constexpr int64_t kTicksPerMillisecond = 10'000;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMinute = 600'000'000;
constexpr int64_t kTicksPerHour = 36'000'000'000;
constexpr int64_t kTicksPerDay = 864'000'000'000;
// From 1601-01-01 to 1970-01-01.
constexpr int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

class WEXO_EXPORT Time {
public:
    constexpr Time() = default;
    // The ticks as they stand for UTC; for local time the local offset at that local time is
    // taken off.
    Time(uint64_t ticks, TimeZone zone);

    static constexpr Time FromTicks(int64_t ticks) {
        Time t;
        t.ticks_ = ticks;
        return t;
    }
    // 0 (no time) when a field is out of range; wDayOfWeek is ignored.
    static Time FromSystemTime(const SYSTEMTIME& st, TimeZone zone);

    SYSTEMTIME ToSystemTime(TimeZone zone) const;
    uint64_t ToFileTime(TimeZone zone) const;

    constexpr int64_t Ticks() const { return ticks_; }
    constexpr bool IsNull() const { return ticks_ == 0; }

    friend constexpr bool operator==(Time, Time) = default;
    friend constexpr auto operator<=>(Time, Time) = default;

private:
    int64_t ticks_ = 0;
};

static_assert(sizeof(Time) == 8 && std::is_trivially_copyable_v<Time>,
              "Time is held by value in 8 bytes");

class WEXO_EXPORT IWallClock {
public:
    virtual Time Now() = 0;
    // Local time minus UTC at the moment t, which is read as local time when tIsLocal.
    virtual int64_t GetLocalOffset(Time t, bool tIsLocal) = 0;

protected:
    ~IWallClock() = default;
};

namespace details {

// The system's clock and time zone (TZ and the zone database).
class WEXO_EXPORT SystemWallClock final : public IWallClock {
public:
    Time Now() override;
    int64_t GetLocalOffset(Time t, bool tIsLocal) override;
};

}  // namespace details

// The process-wide clock: the hook's clock when one is set, else the system clock. The hook is
// read without a lock, so install a clock before other threads use it.
WEXO_EXPORT IWallClock& GetWallClock();
// Installs a clock (null restores the system clock) and answers the previous hook.
WEXO_EXPORT IWallClock* SetWallClock(IWallClock* clock);

// Calendar helpers on the proleptic Gregorian calendar, years 1601 to 30827.
WEXO_EXPORT bool IsLeapYear(int year);
WEXO_EXPORT int DaysInMonth(int year, int month);
// False for an empty text, a non-digit or a value beyond 32 bits.
WEXO_EXPORT bool ParseUInt(const wchar_t* text, uint32_t& value);
// Monday = 0 ... Sunday = 6.
WEXO_EXPORT int IsoWeekdayOfJan4(int year);
// Midnight UTC of the Monday of ISO week 1.
WEXO_EXPORT Time IsoWeekOneStart(int year);
WEXO_EXPORT bool OrdinalDateToDate(int year, uint32_t dayOfYear, uint32_t& month, uint32_t& day);
WEXO_EXPORT bool WeekDateToDate(int year, int week, int weekday, uint32_t& outYear, uint32_t& month,
                                uint32_t& day);

// ISO 8601 extended forms: 2022-02-24, 09:05:07,25, 09:05:07Z, 2022-02-24T09:05:07,25-01:30.
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> FormatIso8601Date(int year, int month, int day);
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> FormatIso8601Time(int hour, int minute, int second,
                                                                 int millisecond);
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> FormatIso8601TimeWithZone(int hour, int minute,
                                                                         int second,
                                                                         int millisecond,
                                                                         int offsetMinutes);
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> FormatIso8601DateTime(int year, int month, int day,
                                                                     int hour, int minute,
                                                                     int second, int millisecond,
                                                                     int offsetMinutes);

// Basic and extended calendar, ordinal and week dates; month and day are 0 where the form lacks
// them and are not range-checked.
WEXO_EXPORT bool ParseIso8601Date(const wchar_t* text, int& year, int& month, int& day);
// Without a zone the offset is the local offset of the current moment.
WEXO_EXPORT bool ParseIso8601Time(const wchar_t* text, int& hour, int& minute, int& second,
                                  int& millisecond, int& offsetMinutes);
// The result is in UTC. False for a text that names no valid date and time; a date without
// month or day means the first one, and a time without a zone is local time at that moment.
WEXO_EXPORT bool ParseIso8601DateTime(const wchar_t* text, SYSTEMTIME& out);

}  // namespace WexoUtils
