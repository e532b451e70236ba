/*
 * Checks the tick-based time points, the replaceable wall clock, the calendar helpers and the ISO
 * 8601 writers and readers, by tables of worked cases and by seeded random comparison. Results
 * come back as a SYSTEMTIME and are mostly compared as text. Tests that depend on a zone set one
 * for their scope, and those that depend on the current moment install a stopped clock. That clock
 * goes through the process-wide hook, so a test holding one must not overlap with other code that
 * reads the wall clock.
 */
#include "foundation/core/time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <random>
#include <string>

#include "tests/scoped_tz.h"
#include "tests/utc_time.h"

namespace WexoUtils {
namespace {

using WexoTest::SystemTime;

// Fixed-width fields make two moments comparable as strings and readable in a failure message.
// wDayOfWeek is left out, so a test that cares about the weekday has to check it separately.
std::string Text(const SYSTEMTIME& st) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", st.wYear, st.wMonth,
                  st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    return buffer;
}

using WexoTest::ScopedTz;

constexpr const char* kBerlin = WexoTest::kBerlinTz;

// A clock stopped at a given moment that takes offsets from the system's zone rules.
class StoppedClock final : public IWallClock {
public:
    // Members are initialised in declaration order, and previous_ is declared last.
    // SetWallClock(this) therefore publishes the object after now_ and system_ are ready to answer
    // calls.
    explicit StoppedClock(Time now) : now_(now), previous_(SetWallClock(this)) {}
    // Puts back whatever hook was there before, so nested clocks must be destroyed in the reverse
    // of the order they were made. Otherwise the hook would end up pointing at a dead clock.
    ~StoppedClock() { SetWallClock(previous_); }
    Time Now() override { return now_; }
    int64_t GetLocalOffset(Time t, bool tIsLocal) override {
        // Asked of the system clock object directly and not through GetWallClock(), which would
        // return this same object and recurse without end.
        return system_.GetLocalOffset(t, tIsLocal);
    }

private:
    Time now_;
    details::SystemWallClock system_;
    IWallClock* previous_;
};

// Validity is read through IsNull(), since a rejected field yields tick 0. The earliest accepted
// row is therefore one millisecond past the start of 1601, which is 10,000 ticks. The 1900 row
// checks the century rule: divisible by 100 but not by 400, so there is no 29 February.
TEST(Time, FromSystemTimeValidity) {
    struct Case {
        SYSTEMTIME st;
        bool valid;
    } cases[] = {
        {SystemTime(1601, 1, 1, 0, 0, 0, 1), true},
        {SystemTime(2000, 2, 29), true},
        {SystemTime(1900, 2, 29), false},
        {SystemTime(2021, 2, 29), false},
        {SystemTime(30827, 12, 31, 23, 59, 59, 999), true},
        {SystemTime(30828, 1, 1), false},
        {SystemTime(1600, 12, 31), false},
        {SystemTime(2022, 0, 1), false},
        {SystemTime(2022, 13, 1), false},
        {SystemTime(2022, 4, 31), false},
        {SystemTime(2022, 4, 0), false},
        {SystemTime(2022, 1, 1, 24), false},
        {SystemTime(2022, 1, 1, 0, 60), false},
        {SystemTime(2022, 1, 1, 0, 0, 60), false},
        {SystemTime(2022, 1, 1, 0, 0, 0, 1000), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!Time::FromSystemTime(c.st, TimeZone::UTC).IsNull(), c.valid) << Text(c.st);
    // The first moment of 1601 is itself tick 0, so its result can't be told from the failure
    // value. That is why it is checked here and not in the table.
    EXPECT_EQ(Time::FromSystemTime(SystemTime(1601, 1, 1), TimeZone::UTC).Ticks(), 0);
    // 369 years with 89 leap days are 134,774 days, and 134,774 * 864,000,000,000 ticks gives this
    // number.
    EXPECT_EQ(Time::FromSystemTime(SystemTime(1970, 1, 1), TimeZone::UTC).Ticks(),
              116'444'736'000'000'000);
}

TEST(Time, ToSystemTime) {
    const SYSTEMTIME zero = Time().ToSystemTime(TimeZone::UTC);
    EXPECT_EQ(Text(zero), "1601-01-01 00:00:00.000");
    EXPECT_EQ(zero.wDayOfWeek, 1);  // Monday

    const SYSTEMTIME st = SystemTime(2022, 2, 24, 9, 5, 7, 250);
    const SYSTEMTIME back = Time::FromSystemTime(st, TimeZone::UTC).ToSystemTime(TimeZone::UTC);
    // The weekday is not part of this comparison, so the next line checks that it was computed
    // from the date.
    EXPECT_EQ(Text(back), Text(st));
    EXPECT_EQ(back.wDayOfWeek, 4);  // Thursday
    // For UTC no offset is applied, so the file time is the bare tick count.
    EXPECT_EQ(Time::FromSystemTime(st, TimeZone::UTC).ToFileTime(TimeZone::UTC),
              static_cast<uint64_t>(Time::FromSystemTime(st, TimeZone::UTC).Ticks()));
}

TEST(Time, SystemClockNowIsWholeMicroseconds) {
    details::SystemWallClock clock;
    // One microsecond is 10 ticks. A clock with finer steps could hit a multiple of 10 by chance
    // in a single reading, so several are taken.
    for (int i = 0; i < 5; ++i) {
        const Time now = clock.Now();
        EXPECT_EQ(now.Ticks() % 10, 0);
        EXPECT_GT(now.Ticks(), kTicksFrom1601To1970);
    }
}

TEST(Time, LocalConversionsFollowTheZoneRules) {
    ScopedTz tz(kBerlin);
    details::SystemWallClock clock;
    // Both moments are noon UTC, one on each side of the summer time change, so an offset taken
    // from the wrong season shows up as an hour's difference.
    const Time winter = Time::FromSystemTime(SystemTime(2022, 1, 15, 12), TimeZone::UTC);
    const Time summer = Time::FromSystemTime(SystemTime(2022, 7, 15, 12), TimeZone::UTC);
    EXPECT_EQ(clock.GetLocalOffset(winter, false), 60 * kTicksPerMinute);
    EXPECT_EQ(clock.GetLocalOffset(summer, false), 120 * kTicksPerMinute);
    // The same ticks read as local noon. Mid-July is far from a change of offset, so both readings
    // must give 120 minutes.
    EXPECT_EQ(clock.GetLocalOffset(summer, true), 120 * kTicksPerMinute);

    EXPECT_EQ(Text(summer.ToSystemTime(TimeZone::Local)), "2022-07-15 14:00:00.000");
    EXPECT_EQ(Time::FromSystemTime(SystemTime(2022, 7, 15, 14), TimeZone::Local), summer);
    EXPECT_EQ(Time::FromSystemTime(SystemTime(2022, 1, 15, 13), TimeZone::Local), winter);
    // ToFileTime adds the local offset, and the constructor below takes it off again, so the pair
    // must return to the same moment.
    EXPECT_EQ(winter.ToFileTime(TimeZone::Local),
              static_cast<uint64_t>(winter.Ticks() + 60 * kTicksPerMinute));
    EXPECT_EQ(Time(static_cast<uint64_t>(winter.Ticks() + 60 * kTicksPerMinute), TimeZone::Local),
              winter);
}

TEST(Time, HookReplacesTheClock) {
    const Time fixed = Time::FromSystemTime(SystemTime(2020, 5, 5), TimeZone::UTC);
    {
        // The inner block ends the clock's life, which restores the earlier hook. The check after
        // it shows that the stopped moment no longer leaks out.
        StoppedClock clock(fixed);
        EXPECT_EQ(GetWallClock().Now(), fixed);
    }
    EXPECT_NE(GetWallClock().Now(), fixed);
}

TEST(Calendar, WeeksAndOrdinals) {
    // 4 January is always in ISO week 1, so the Monday of that week is 4 January minus this
    // weekday number. For 2022 that is 4 - 1 = 3 January; in 2021 the 4th is itself a Monday.
    EXPECT_EQ(IsoWeekdayOfJan4(2022), 1);  // Tuesday
    EXPECT_EQ(Text(IsoWeekOneStart(2022).ToSystemTime(TimeZone::UTC)), "2022-01-03 00:00:00.000");
    EXPECT_EQ(Text(IsoWeekOneStart(2021).ToSystemTime(TimeZone::UTC)), "2021-01-04 00:00:00.000");
    uint32_t y = 0, m = 0, d = 0;
    // Week 1 of 2020 starts on 30 December 2019. Adding 52 weeks gives 28 December 2020, and
    // weekday 5 adds four days, giving 1 January 2021. The year comes back as an output for this
    // reason.
    ASSERT_TRUE(WeekDateToDate(2020, 53, 5, y, m, d));  // 2020 has 53 weeks
    EXPECT_EQ(y * 10000 + m * 100 + d, 20210101u);
    ASSERT_TRUE(WeekDateToDate(2025, 1, 1, y, m, d));  // week 1 starts in the previous year
    EXPECT_EQ(y * 10000 + m * 100 + d, 20241230u);
    // 53 weeks from the start of 2022's week 1 would run into week 1 of 2023, which begins on 2
    // January 2023, so week 53 does not exist in 2022.
    EXPECT_FALSE(WeekDateToDate(2022, 53, 1, y, m, d));
    EXPECT_FALSE(WeekDateToDate(2022, 0, 1, y, m, d));
    EXPECT_FALSE(WeekDateToDate(2022, 1, 8, y, m, d));
    ASSERT_TRUE(OrdinalDateToDate(2020, 366, m, d));
    EXPECT_EQ(m * 100 + d, 1231u);
    EXPECT_FALSE(OrdinalDateToDate(2022, 366, m, d));
    EXPECT_FALSE(OrdinalDateToDate(2022, 0, m, d));

    uint32_t value = 0;
    EXPECT_TRUE(ParseUInt(L"4294967295", value));
    // The largest 32-bit value must be accepted, while one more must fail and not wrap round to 0.
    EXPECT_EQ(value, 4294967295u);
    EXPECT_FALSE(ParseUInt(L"4294967296", value));
    EXPECT_FALSE(ParseUInt(L"", value));
    EXPECT_FALSE(ParseUInt(L"12a", value));
    EXPECT_FALSE(ParseUInt(L"-1", value));
}

// A fraction loses its trailing zeros, so 250 ms is written ,25 and 500 ms ,5, but leading zeros
// stay because they carry the value: 1 ms is ,001. With 0 ms the comma goes too. An offset of 0 is
// written Z.
TEST(Iso8601, Formatting) {
    struct Case {
        WexoPlatform::WexoStringT<wchar_t> text;
        const wchar_t* expected;
    } cases[] = {
        {FormatIso8601DateTime(2022, 2, 24, 9, 5, 7, 0, 0), L"2022-02-24T09:05:07Z"},
        {FormatIso8601DateTime(2022, 2, 24, 9, 5, 7, 250, -90), L"2022-02-24T09:05:07,25-01:30"},
        {FormatIso8601DateTime(1601, 1, 1, 0, 0, 0, 1, 330), L"1601-01-01T00:00:00,001+05:30"},
        {FormatIso8601Time(12, 30, 5, 500), L"12:30:05,5"},
        {FormatIso8601Time(12, 30, 5, 0), L"12:30:05"},
        {FormatIso8601TimeWithZone(23, 59, 59, 999, 60), L"23:59:59,999+01:00"},
        {FormatIso8601Date(987, 3, 4), L"0987-03-04"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text.GetString(), c.expected);
}

// The written forms against printf of the same fields, as the forms are defined, over values in
// and out of the fixed widths (negative, too wide, an offset of INT_MIN minutes).
TEST(Iso8601, FormattingMatchesPrintfOfTheFields) {
    // The widths are minimums: a year of 10000 keeps its five digits, and a minus sign counts
    // towards the width.
    auto printfDate = [](int y, int mo, int d) {
        wchar_t out[64];
        std::swprintf(out, 64, L"%04d-%02d-%02d", y, mo, d);
        return std::wstring(out);
    };
    auto printfTime = [](int h, int mi, int s, int ms) {
        wchar_t out[64];
        std::swprintf(out, 64, L"%02d:%02d:%02d", h, mi, s);
        std::wstring text = out;
        // A non-zero value leaves at least one non-zero digit, so the trimming below stops before
        // it reaches the comma.
        if (ms != 0) {
            std::swprintf(out, 64, L"%c%03d", L',', ms);
            std::wstring fraction = out;
            while (!fraction.empty() && fraction.back() == L'0') fraction.pop_back();
            text += fraction;
        }
        return text;
    };
    auto printfZone = [](int offset) {
        if (offset == 0) return std::wstring(L"Z");
        // Widened before the sign is changed, because the negative of INT_MIN does not fit in an
        // int. Splitting a positive magnitude also keeps a minus sign out of the minutes: -90
        // gives 1 and 30 after a single sign.
        const long long magnitude = offset < 0 ? -static_cast<long long>(offset) : offset;
        wchar_t out[64];
        std::swprintf(out, 64, L"%lc%02lld:%02lld", offset < 0 ? L'-' : L'+', magnitude / 60,
                      magnitude % 60);
        return std::wstring(out);
    };
    // The fixed seed makes a failing draw repeatable. Adding or reordering draws changes all the
    // cases that follow.
    std::mt19937 rng(8601);
    const int edges[] = {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, -1, -10, INT_MAX, INT_MIN};
    // About one draw in eight is an edge value and one in eight any int at all; the rest fall in 0
    // to natural - 1. natural must be positive, as it is the divisor.
    auto value = [&](int natural) {
        const int kind = static_cast<int>(rng() % 8);
        if (kind == 0) return edges[rng() % std::size(edges)];
        if (kind == 1) return static_cast<int>(rng());
        return static_cast<int>(rng() % static_cast<unsigned>(natural));
    };
    for (int i = 0; i < 5000; ++i) {
        // Half the draws force 0 ms so that the form without a fraction is well covered. Three in
        // four offsets lie between -720 and 720 minutes; the others come from value(1), which is 0
        // unless it picks an edge or an arbitrary int.
        const int y = value(10000), mo = value(13), d = value(32), h = value(24), mi = value(60),
                  s = value(60), ms = rng() % 2 ? 0 : value(1000),
                  zone = rng() % 4 ? static_cast<int>(rng() % 1441) - 720 : value(1);
        ASSERT_EQ(std::wstring(FormatIso8601Date(y, mo, d).GetString()), printfDate(y, mo, d));
        ASSERT_EQ(std::wstring(FormatIso8601Time(h, mi, s, ms).GetString()),
                  printfTime(h, mi, s, ms));
        ASSERT_EQ(std::wstring(FormatIso8601TimeWithZone(h, mi, s, ms, zone).GetString()),
                  printfTime(h, mi, s, ms) + printfZone(zone));
        ASSERT_EQ(std::wstring(FormatIso8601DateTime(y, mo, d, h, mi, s, ms, zone).GetString()),
                  printfDate(y, mo, d) + L"T" + printfTime(h, mi, s, ms) + printfZone(zone));
    }
    // 2,147,483,648 minutes are 35,791,394 hours and 8 minutes.
    EXPECT_STREQ(FormatIso8601TimeWithZone(0, 0, 0, 0, INT_MIN).GetString(),
                 L"00:00:00-35791394:08");
}

// The extended form (read at fixed positions) and the basic form of the same fields (read by
// the general reader) agree on every answer, valid or not: random two-digit fields run past
// their ranges, fractions up to twelve digits, every zone form and none.
TEST(Iso8601, ExtendedAndBasicFormsReadAlike) {
    // The texts drawn without a zone are read as local time, so the zone is pinned to one with a
    // changing offset.
    ScopedTz tz(kBerlin);
    std::mt19937 rng(2022);
    // Pads with zeros to count digits. The largest value, below - 1, must fit in count digits, or
    // the unsigned subtraction wraps and asks for a huge string.
    auto digits = [&](int count, int below) {
        std::wstring text = std::to_wstring(rng() % static_cast<unsigned>(below));
        return std::wstring(static_cast<size_t>(count) - text.size(), L'0') + text;
    };
    for (int i = 0; i < 4000; ++i) {
        // Each limit lies slightly past the valid range: months 00 to 13, days 00 to 32, hours 00
        // to 25, minutes and seconds 00 to 61. Most texts stay readable while each bound is still
        // crossed now and then.
        const std::wstring year = digits(4, rng() % 8 ? 3000 : 10000), month = digits(2, 14),
                           day = digits(2, 33), hour = digits(2, 26), minute = digits(2, 62),
                           second = digits(2, 62);
        std::wstring fraction;
        if (rng() % 2) {
            fraction = rng() % 2 ? L"." : L",";
            for (unsigned n = 1 + rng() % 12; n > 0; --n)
                fraction += static_cast<wchar_t>(L'0' + rng() % 10);
        }
        const std::wstring zoneHour = digits(2, 26), zoneMinute = digits(2, 62);
        const wchar_t sign = rng() % 2 ? L'+' : L'-';
        std::wstring extendedZone, basicZone;
        switch (rng() % 5) {
            case 0:
                break;
            case 1:
                extendedZone = basicZone = L"Z";
                break;
            case 2:
                extendedZone = sign + zoneHour + L":" + zoneMinute;
                basicZone = sign + zoneHour + zoneMinute;
                break;
            case 3:
                // The extended clock time is paired here with a zone that has no colon, so the two
                // parts need not be in the same style.
                extendedZone = basicZone = sign + zoneHour + zoneMinute;
                break;
            default:
                extendedZone = basicZone = sign + zoneHour;
                break;
        }
        const std::wstring extended = year + L"-" + month + L"-" + day + L"T" + hour + L":" +
                                      minute + L":" + second + fraction + extendedZone;
        const std::wstring basic =
            year + month + day + L"T" + hour + minute + second + fraction + basicZone;
        SYSTEMTIME a{}, b{};
        const bool readA = ParseIso8601DateTime(extended.c_str(), a);
        const bool readB = ParseIso8601DateTime(basic.c_str(), b);
        // Two refusals count as agreement; the fields are compared when both forms were accepted.
        ASSERT_EQ(readA, readB) << std::string(extended.begin(), extended.end());
        if (readA) {
            // Comparing the bytes also covers wDayOfWeek, which Text would not show.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                << std::string(extended.begin(), extended.end());
        }
    }
}

// Three spellings lead to 24 February 2022: day 55 is 31 + 24, and week 8 starts seven weeks after
// 3 January, on the 21st, with weekday 4 three days later. Without a weekday the Monday is meant.
// Six digits carry a two-digit year, while two digits alone are a century, so 20 is the year 2000.
TEST(Iso8601, DateForms) {
    struct Case {
        const wchar_t* text;
        int year, month, day;
    } accepted[] = {
        {L"2022-02-24", 2022, 2, 24}, {L"20220224", 2022, 2, 24},   {L"2022-055", 2022, 2, 24},
        {L"2022055", 2022, 2, 24},    {L"2022-W08-4", 2022, 2, 24}, {L"2022W084", 2022, 2, 24},
        {L"2022-W08", 2022, 2, 21},   {L"2022W08", 2022, 2, 21},    {L"220224", 2022, 2, 24},
        {L"850224", 1985, 2, 24},     {L"2022-02", 2022, 2, 0},     {L"2022", 2022, 0, 0},
        {L"20", 2000, 0, 0},          {L"2020-W53-5", 2021, 1, 1},
    };
    for (const Case& c : accepted) {
        // Starting from -1 shows that an absent month or day is really written as 0 and not just
        // left alone.
        int y = -1, m = -1, d = -1;
        ASSERT_TRUE(ParseIso8601Date(c.text, y, m, d)) << c.text;
        EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day) << c.text;
    }
    for (const wchar_t* text :
         {L"2022-2-24", L"2022-W53-1", L"2022-366", L"", L"-", L"2022-02-24-", L"2022--24",
          L"20x2-02-24", L"2022-W8", L"202202245", L"2022W0", L"2022-W08-8", L"12345"}) {
        int y = 0, m = 0, d = 0;
        EXPECT_FALSE(ParseIso8601Date(text, y, m, d)) << text;
    }
}

TEST(Iso8601, TimeForms) {
    // Rows without a zone take their offset from this clock.
    StoppedClock clock(
        Time::FromSystemTime(SystemTime(2022, 7, 1), TimeZone::UTC));  // TZ=UTC: local offset 0
    struct Case {
        const wchar_t* text;
        int hour, minute, second, millisecond, offset;
    } accepted[] = {
        {L"12:30:15.5Z", 12, 30, 15, 500, 0},
        {L"1230,5+01", 12, 30, 30, 0, 60},
        {L"12.25-0130", 12, 15, 0, 0, -90},
        {L"123015", 12, 30, 15, 0, 0},
        {L"12:30", 12, 30, 0, 0, 0},
        {L"12", 12, 0, 0, 0, 0},
        {L"12:30:15,123456+05:45", 12, 30, 15, 123, 345},
        {L"12:30:15.999999999Z", 12, 30, 15, 999, 0},
        // Any number of fraction digits, by one rule whatever their value.
        {L"12:30:15.0000000001Z", 12, 30, 15, 0, 0},
        {L"12:30:15.9999999999Z", 12, 30, 15, 999, 0},
        {L"12:30:15.12345678901Z", 12, 30, 15, 123, 0},
        {L"12.99999999999999999999Z", 12, 59, 59, 999, 0},
    };
    // A fraction belongs to the last unit written: 1230,5 is half a minute, so 30 seconds, and
    // 12.25 is a quarter of an hour. Digits beyond the millisecond are cut off and not rounded, so
    // 12.999... stays at 12:59:59.999 and does not become 13:00.
    for (const Case& c : accepted) {
        int h = -1, m = -1, s = -1, ms = -1, off = -1;
        ASSERT_TRUE(ParseIso8601Time(c.text, h, m, s, ms, off)) << c.text;
        EXPECT_EQ(h, c.hour) << c.text;
        EXPECT_EQ(m, c.minute) << c.text;
        EXPECT_EQ(s, c.second) << c.text;
        EXPECT_EQ(ms, c.millisecond) << c.text;
        EXPECT_EQ(off, c.offset) << c.text;
    }
    for (const wchar_t* text :
         {L"12:30:15Zulu", L"12:30.", L"", L"1", L"123", L"12:3", L"12:30:15:00", L"12:30+01:00:00",
          L"12:30+0130:00", L"1230.5x", L"ab:cd", L"12:30:15.1234567890xZ", L"12:30+"}) {
        int h = 0, m = 0, s = 0, ms = 0, off = 0;
        EXPECT_FALSE(ParseIso8601Time(text, h, m, s, ms, off)) << text;
    }
}

TEST(Iso8601, TimeWithoutZoneTakesTheCurrentOffset) {
    ScopedTz tz(kBerlin);
    // A bare time has no date to look up an offset for, so the stopped July moment decides it: 120
    // minutes, whatever the season in which the test runs.
    StoppedClock clock(Time::FromSystemTime(SystemTime(2022, 7, 1), TimeZone::UTC));
    int h = 0, m = 0, s = 0, ms = 0, off = 0;
    ASSERT_TRUE(ParseIso8601Time(L"10:00", h, m, s, ms, off));
    EXPECT_EQ(off, 120);
}

TEST(Iso8601, DateTimes) {
    struct Case {
        const wchar_t* text;
        const char* utc;
    } accepted[] = {
        {L"2022-02-24T23:30:00-01:00", "2022-02-25 00:30:00.000"},  // crosses midnight
        {L"2022-02-25T00:30:00+01:00", "2022-02-24 23:30:00.000"},
        {L"2022-02-24", "2022-02-24 00:00:00.000"},
        {L"2022-12-31T23:59:59,999+00:00", "2022-12-31 23:59:59.999"},
        {L"20220224T093000Z", "2022-02-24 09:30:00.000"},
        {L"2022-W08-4T12Z", "2022-02-24 12:00:00.000"},
        {L"2022", "2022-01-01 00:00:00.000"},
        {L"2022-02", "2022-02-01 00:00:00.000"},
        {L"2024-02-29T12:00Z", "2024-02-29 12:00:00.000"},
    };
    // UTC is the written time minus its offset, so 23:30 at -01:00 becomes 00:30 on the next day,
    // and the date has to move with it.
    for (const Case& c : accepted) {
        SYSTEMTIME st{};
        ASSERT_TRUE(ParseIso8601DateTime(c.text, st)) << c.text;
        EXPECT_EQ(Text(st), c.utc) << c.text;
    }
    for (const wchar_t* text :
         {L"2022-02-30T10:00+01:00", L"2021-02-29", L"2022-13-01", L"2022-00", L"2022-04-31",
          L"2022-02-24T24:00Z", L"2022-02-24T12:60Z", L"2022-02-24T12:00:60Z",
          L"2022-02-24T12:00:00.1234567890xZ", L"1600-12-31", L"1601-01-01T00:00+01:00",
          L"2022-02-24T25", L"T12:00Z", L"2022-02-24T12:00+24:00", L"2022-02-24T12:00+01:60",
          L"2022-02-24T12:00-0075", L"2022-02-24Tx", L"2022-02-24T12:00Zulu"}) {
        SYSTEMTIME st{};
        // Some of these are well formed but name no valid moment: 1601-01-01T00:00+01:00 would be
        // 23:00 on 31 December 1600, before tick 0. Offsets have limits too, so 24 hours, 60
        // minutes or 75 minutes are refused.
        EXPECT_FALSE(ParseIso8601DateTime(text, st)) << text;
    }
    // A month or day of 0 names no date, with or without a zone.
    for (const wchar_t* text :
         {L"2022-02-00", L"2022-00-10", L"20220200", L"2022-02-00T10:00-01:00", L"2022-00-00"}) {
        SYSTEMTIME st{};
        // 2022-02 also yields day 0 from ParseIso8601Date yet is accepted as 1 February, so a
        // written 00 must be told apart from a missing field.
        EXPECT_FALSE(ParseIso8601DateTime(text, st)) << text;
    }
}

TEST(Iso8601, LocalDateTimeTakesTheOffsetOfItsOwnMoment) {
    ScopedTz tz(kBerlin);
    // With the clock stopped in summer, using the current offset of 120 minutes for the January
    // row would give 08:00 and not 09:00. The March rows stand on both sides of the jump from
    // 02:00 to 03:00: 01:30 less 60 minutes is 00:30, and 03:30 less 120 minutes is 01:30.
    StoppedClock clock(
        Time::FromSystemTime(SystemTime(2022, 7, 1, 12), TimeZone::UTC));  // parsed in summer
    struct Case {
        const wchar_t* text;
        const char* utc;
    } cases[] = {
        {L"2022-01-15T10:00", "2022-01-15 09:00:00.000"},
        {L"2022-07-15T10:00", "2022-07-15 08:00:00.000"},
        {L"2022-03-27T01:30",
         "2022-03-27 00:30:00.000"},  // the last local half hour before the change
        {L"2022-03-27T03:30", "2022-03-27 01:30:00.000"},
    };
    for (const Case& c : cases) {
        SYSTEMTIME st{};
        ASSERT_TRUE(ParseIso8601DateTime(c.text, st)) << c.text;
        EXPECT_EQ(Text(st), c.utc) << c.text;
    }
}

}  // namespace
}  // namespace WexoUtils
