// The runtime model's date and time: 100-ns ticks since 0001-01-01 00:00 of the proleptic
// Gregorian calendar, with a kind that says whether the value is UTC, local or unspecified.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace Platform::Clr {

enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };

class WEXO_EXPORT DateTime {
public:
    // The ticks of 9999-12-31 23:59:59.9999999, the last value held.
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;
    // The ticks of 1601-01-01, where file times count from.
    static constexpr int64_t kFileTimeEpoch = 504'911'232'000'000'000;

    // 0001-01-01 00:00:00, unspecified.
    constexpr DateTime() = default;
    // Throws ArgumentOutOfRangeException for a field outside its range (years 1 to 9999).
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    // Throws ArgumentOutOfRangeException for ticks outside 0 to kMaxTicks.
    DateTime(int64_t ticks, DateTimeKind kind);
    // UTC, from 100-ns ticks since 1601-01-01; throws ArgumentOutOfRangeException for a negative
    // count or one past the last value.
    static DateTime FromFileTimeUtc(int64_t fileTime);

    int64_t Ticks() const noexcept { return ticks_; }
    DateTimeKind Kind() const noexcept { return kind_; }
    int Year() const noexcept;
    int Month() const noexcept;
    int Day() const noexcept;
    int Hour() const noexcept;
    int Minute() const noexcept;
    int Second() const noexcept;
    int Millisecond() const noexcept;

    // Same ticks and same kind.
    friend bool operator==(const DateTime&, const DateTime&) = default;

private:
    struct Civil {
        int year, month, day;
    };
    Civil Date() const noexcept;

    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace Platform::Clr
