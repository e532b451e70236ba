/*
 * Converts between tick counts from 1601, calendar fields and ISO 8601 text. Local time goes
 * through one replaceable process-wide clock, which supplies both the present moment and the
 * offset from UTC. Date-time parsing tries a scan at fixed positions first and falls back to a
 * general reader that cuts the text at its separators; these readers check mostly shape, and
 * ParseIso8601DateTime then checks the ranges. Formatting fills a stack buffer and turns to printf
 * when a field is too wide for its place.
 */
#include "foundation/core/time.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <string_view>

namespace WexoUtils {

namespace {

constexpr int kMinYear = 1601;
constexpr int kMaxYear = 30827;

// Null means that the system clock is in use.
std::atomic<IWallClock*> g_wallClock{nullptr};

// Built on first use, so it is ready even for a caller that runs during static initialization.
details::SystemWallClock& SystemClock() {
    static details::SystemWallClock clock;
    return clock;
}

// Division rounded down, where the built-in one rounds toward zero. For -1 and 10 the quotient is
// 0 with a remainder and the signs differ, so 1 is taken off and the result is -1; -10 and 10
// divide evenly and stay at -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1601-01-01 to the date (which must be valid).
int64_t DaysSince1601(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    constexpr sys_days kEpoch = sys_days{std::chrono::year{1601} / January / 1};
    const sys_days date =
        sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return (date - kEpoch).count();
}

// The month is checked before DaysInMonth is asked for its length. wDayOfWeek is not looked at,
// and a leap second (60) is refused.
bool IsValidSystemTime(const SYSTEMTIME& st) {
    return st.wYear >= kMinYear && st.wYear <= kMaxYear && st.wMonth >= 1 && st.wMonth <= 12 &&
           st.wDay >= 1 && st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 &&
           st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Seconds since 1970 of a tick count, floored.
int64_t UnixSeconds(int64_t ticks) {
    // Floored so that half a second before 1970 belongs to second -1, not to second 0.
    return FloorDiv(ticks - kTicksFrom1601To1970, kTicksPerSecond);
}

// The first character of the set at or after start, or npos. The texts read here are a few
// characters long, where a library call per character (as find_first_of makes) or per search
// costs more than the scan itself.
size_t FindAny(std::wstring_view text, std::wstring_view set, size_t start = 0) {
    for (size_t i = start; i < text.size(); ++i) {
        for (const wchar_t c : set) {
            if (text[i] == c) return i;
        }
    }
    return std::wstring_view::npos;
}

// Indexed by the number of fraction digits kept, 0 to 9.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// True for an empty text, so a caller that needs a digit must test for that itself.
bool AllDigits(std::wstring_view text) {
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

// A text cut at a separator, without an allocation: the forms read here have at most three
// pieces, so only the first few are kept, while the count stays exact.
struct Pieces {
    static constexpr size_t kKept = 4;
    std::wstring_view items[kKept];
    size_t count = 0;

    // Counts the pieces found, which can exceed those stored. Callers compare it with an exact
    // number of at most three before they index.
    size_t size() const { return count; }
    std::wstring_view operator[](size_t i) const { return items[i]; }
};

// A text with n separators gives n + 1 pieces, some perhaps empty: "2022--24" gives "2022", "" and
// "24", and an empty text gives one empty piece.
Pieces Split(std::wstring_view text, wchar_t separator) {
    Pieces pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = FindAny(text, {&separator, 1}, start);
        if (pieces.count < Pieces::kKept) {
            pieces.items[pieces.count] = text.substr(
                start, at == std::wstring_view::npos ? std::wstring_view::npos : at - start);
        }
        ++pieces.count;
        if (at == std::wstring_view::npos) return pieces;
        // When the separator is the last character, start equals the text's size; substr allows
        // that and yields a final empty piece.
        start = at + 1;
    }
}

// Accepts plain digits only, with no sign or space, and leaves value alone on failure.
bool ParseUIntView(std::wstring_view text, uint32_t& value) {
    if (text.empty()) return false;
    uint64_t result = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        result = result * 10 + static_cast<uint64_t>(c - L'0');
        // Checked after each digit, so the 64-bit result cannot overflow however long the text is.
        // 4294967295 passes and 4294967296 fails.
        if (result > UINT32_MAX) return false;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

bool ParseIntView(std::wstring_view text, int& value) {
    uint32_t v = 0;
    if (!ParseUIntView(text, v) || v > static_cast<uint32_t>(INT32_MAX)) return false;
    value = static_cast<int>(v);
    return true;
}

// Without a weekday the week stands for its Monday. The year can change on the way: 2020-W01-1 is
// 2019-12-30.
bool WeekDate(std::wstring_view yearText, std::wstring_view weekText, std::wstring_view weekdayText,
              int& year, int& month, int& day) {
    int y = 0, week = 0, weekday = 1;
    if (!ParseIntView(yearText, y) || !ParseIntView(weekText, week)) return false;
    if (!weekdayText.empty() && !ParseIntView(weekdayText, weekday)) return false;
    uint32_t outYear = 0, m = 0, d = 0;
    if (!WeekDateToDate(y, week, weekday, outYear, m, d)) return false;
    year = static_cast<int>(outYear);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
    return true;
}

bool OrdinalDate(std::wstring_view yearText, std::wstring_view dayText, int& year, int& month,
                 int& day) {
    int y = 0;
    uint32_t dayOfYear = 0, m = 0, d = 0;
    if (!ParseIntView(yearText, y) || !ParseUIntView(dayText, dayOfYear)) return false;
    if (!OrdinalDateToDate(y, dayOfYear, m, d)) return false;
    year = y;
    month = static_cast<int>(m);
    day = static_cast<int>(d);
    return true;
}

// A missing month or day comes out as 0, and the ranges are left to the caller. The outputs are
// written only once all the parts have been read.
bool CalendarDate(std::wstring_view yearText, std::wstring_view monthText,
                  std::wstring_view dayText, int& year, int& month, int& day) {
    int y = 0, m = 0, d = 0;
    if (!ParseIntView(yearText, y)) return false;
    if (!monthText.empty() && !ParseIntView(monthText, m)) return false;
    if (!dayText.empty() && !ParseIntView(dayText, d)) return false;
    year = y;
    month = m;
    day = d;
    return true;
}

// fields: 1 for the forms with a year only, 2 for year and month, 3 for a whole date.
bool ParseDate(std::wstring_view text, int& year, int& month, int& day, int& fields) {
    // The precision is told from the length alone, before the form is checked. "2022" gives 1 and
    // "2022-02" gives 2; "2022055" is just as long but has no dash, so it is an ordinal date and
    // gives 3.
    const bool dashed = FindAny(text, L"-") != std::wstring_view::npos;
    fields = text.size() == 2 || text.size() == 4
                 ? 1
                 : (dashed && text.size() == 7 && text[5] != L'W' ? 2 : 3);
    const Pieces pieces = Split(text, L'-');
    if (pieces.size() == 1) {
        const std::wstring_view p = pieces[0];
        const size_t w = FindAny(p, L"W");
        switch (p.size()) {
            // A century: "20" gives the year 2000.
            case 2: {
                int cc = 0;
                if (!ParseIntView(p, cc)) return false;
                year = cc * 100;
                month = day = 0;
                return true;
            }
            case 4:
                return CalendarDate(p, {}, {}, year, month, day);
            // YYMMDD with a two-digit year that turns at 80: 79 becomes 2079 and 80 becomes 1980.
            case 6: {
                int yy = 0, m = 0, d = 0;
                if (!ParseIntView(p.substr(0, 2), yy) || !ParseIntView(p.substr(2, 2), m) ||
                    !ParseIntView(p.substr(4, 2), d))
                    return false;
                year = yy < 80 ? 2000 + yy : 1900 + yy;
                month = m;
                day = d;
                return true;
            }
            // Either a week, as in "2022W08", or a day of the year, as in "2022055". The W must
            // stand right after the four-digit year.
            case 7:
                if (w != std::wstring_view::npos)
                    return w == 4 && WeekDate(p.substr(0, 4), p.substr(5, 2), {}, year, month, day);
                return OrdinalDate(p.substr(0, 4), p.substr(4, 3), year, month, day);
            // A week with its weekday, "2022W084", or a calendar date, "20220224"; both name the
            // same day.
            case 8:
                if (w != std::wstring_view::npos)
                    return w == 4 && WeekDate(p.substr(0, 4), p.substr(5, 2), p.substr(7, 1), year,
                                              month, day);
                return CalendarDate(p.substr(0, 4), p.substr(4, 2), p.substr(6, 2), year, month,
                                    day);
            default:
                return false;
        }
    }
    // The second piece decides by its length: "2022-02" is a month, while "2022-W08" and
    // "2022-055" are told apart by the W.
    if (pieces.size() == 2 && pieces[0].size() == 4) {
        if (pieces[1].size() == 2) return CalendarDate(pieces[0], pieces[1], {}, year, month, day);
        if (pieces[1].size() == 3) {
            if (pieces[1][0] == L'W')
                return WeekDate(pieces[0], pieces[1].substr(1), {}, year, month, day);
            return OrdinalDate(pieces[0], pieces[1], year, month, day);
        }
        return false;
    }
    // "2022-W08-4" or "2022-02-24".
    if (pieces.size() == 3 && pieces[0].size() == 4) {
        if (pieces[1].size() == 3 && pieces[1][0] == L'W' && pieces[2].size() == 1)
            return WeekDate(pieces[0], pieces[1].substr(1), pieces[2], year, month, day);
        if (pieces[1].size() == 2 && pieces[2].size() == 2)
            return CalendarDate(pieces[0], pieces[1], pieces[2], year, month, day);
    }
    return false;
}

// Reads hh, hhmm, hhmmss, hh:mm or hh:mm:ss; the fraction fills the fields the form lacks.
bool ReadTimeOfDay(std::wstring_view text, double fraction, bool secondsAllowed, int& hour,
                   int& minute, int& second, int& millisecond) {
    // The digit widths must match exactly, so "9:05" is refused. Ranges are not checked here: an
    // hour of 99 gets through to the caller.
    const Pieces pieces = Split(text, L':');
    int h = 0, m = 0, s = 0, ms = 0;
    int fieldsRead = 0;
    if (pieces.size() == 1 && pieces[0].size() == 2) {
        if (!ParseIntView(pieces[0], h)) return false;
        fieldsRead = 1;
    } else if (pieces.size() == 1 && pieces[0].size() == 4) {
        if (!ParseIntView(pieces[0].substr(0, 2), h) || !ParseIntView(pieces[0].substr(2, 2), m))
            return false;
        fieldsRead = 2;
    } else if (pieces.size() == 1 && pieces[0].size() == 6 && secondsAllowed) {
        if (!ParseIntView(pieces[0].substr(0, 2), h) || !ParseIntView(pieces[0].substr(2, 2), m) ||
            !ParseIntView(pieces[0].substr(4, 2), s))
            return false;
        fieldsRead = 3;
    } else if (pieces.size() == 2 && pieces[0].size() == 2 && pieces[1].size() == 2) {
        if (!ParseIntView(pieces[0], h) || !ParseIntView(pieces[1], m)) return false;
        fieldsRead = 2;
    } else if (pieces.size() == 3 && secondsAllowed && pieces[0].size() == 2 &&
               pieces[1].size() == 2 && pieces[2].size() == 2) {
        if (!ParseIntView(pieces[0], h) || !ParseIntView(pieces[1], m) ||
            !ParseIntView(pieces[2], s))
            return false;
        fieldsRead = 3;
    } else {
        return false;
    }
    // The fraction belongs to the last field the text gave, and is carried down through the
    // missing ones. "09.125" has only the hour: 0.125 * 60 = 7.5 gives minute 7, and the remaining
    // 0.5 * 60 gives second 30. With all three fields present, 0.25 is simply 250 ms.
    double rest = fraction;
    if (fieldsRead < 2) {
        rest *= 60;
        m = static_cast<int>(std::trunc(rest));
        rest -= std::trunc(rest);
    }
    if (fieldsRead < 3) {
        rest *= 60;
        s = static_cast<int>(std::trunc(rest));
        rest -= std::trunc(rest);
    }
    // Cut off, not rounded, so a fraction of 0.9999 gives 999 and cannot carry into the next
    // second.
    ms = static_cast<int>(std::trunc(rest * 1000));
    hour = h;
    minute = m;
    second = s;
    millisecond = ms;
    return true;
}

// hasZone tells whether the text carried a zone designator; zoneMinute is its minutes field.
bool ParseTime(std::wstring_view text, int& hour, int& minute, int& second, int& millisecond,
               int& offsetMinutes, bool& hasZone, int& zoneMinute) {
    // The zone starts at the first of these characters. With none, npos makes the time text the
    // whole input.
    const size_t zoneAt = FindAny(text, L"Z+-");
    std::wstring_view timeText = text.substr(0, zoneAt);
    const std::wstring_view zoneText =
        zoneAt == std::wstring_view::npos ? std::wstring_view{} : text.substr(zoneAt);
    // Nothing may follow the Z.
    if (!zoneText.empty() && zoneText[0] == L'Z' && zoneText != L"Z") return false;

    double fraction = 0;
    const size_t fractionAt = FindAny(timeText, L".,");
    if (fractionAt != std::wstring_view::npos) {
        // Any number of digits: those past the ninth lie below a nanosecond of an hour, far
        // beneath the milliseconds kept, and are checked but not added.
        const std::wstring_view digits = timeText.substr(fractionAt + 1);
        // The emptiness test is needed because AllDigits accepts an empty text; "09:05:07." fails
        // here.
        if (digits.empty() || !AllDigits(digits)) return false;
        const std::wstring_view kept = digits.substr(0, 9);
        uint32_t value = 0;
        // Nine digits make at most 999999999, which fits in 32 bits.
        if (!ParseUIntView(kept, value)) return false;
        // Dividing by the power for the digit count keeps leading zeros meaningful: "25" is 25 /
        // 100 = 0.25, and "025" is 25 / 1000 = 0.025.
        fraction = static_cast<double>(value) / kPowersOfTen[kept.size()];
        timeText = timeText.substr(0, fractionAt);
    }
    int h = 0, m = 0, s = 0, ms = 0;
    if (!ReadTimeOfDay(timeText, fraction, true, h, m, s, ms)) return false;

    int offset = 0;
    hasZone = !zoneText.empty();
    // A time alone has no date to look up an offset for, so the present one is used. hasZone lets
    // ParseIso8601DateTime, which knows the date, ignore this value and ask for the offset at that
    // moment.
    if (!hasZone) {
        IWallClock& clock = GetWallClock();
        offset = static_cast<int>(clock.GetLocalOffset(clock.Now(), false) / kTicksPerMinute);
    } else if (zoneText[0] != L'Z') {
        int zh = 0, zm = 0, zs = 0, zms = 0;
        // Read without its sign, with no seconds allowed and no fraction to spread, so "+01" gives
        // one hour and zero minutes.
        if (!ReadTimeOfDay(zoneText.substr(1), 0, false, zh, zm, zs, zms)) return false;
        offset = zh * 60 + zm;
        zoneMinute = zm;
        // Negated after hours and minutes are joined, so that the sign covers both: "-01:30" is
        // -90.
        if (zoneText[0] == L'-') offset = -offset;
    }
    hour = h;
    minute = m;
    second = s;
    millisecond = ms;
    offsetMinutes = offset;
    return true;
}

using Text = WexoPlatform::WexoStringT<wchar_t>;

// The forms are written at fixed positions into a small buffer and copied into the string once.
// Fields beyond what the fixed widths hold ("%04d" of a negative year, an hour of 100, say) take
// the printf road, which writes them as "%0Nd" does.
constexpr size_t kLongestForm = 32;  // 2022-02-24T09:05:07,250+01:30

// Knows two widths: four digits, and two for any other argument.
bool FitsDigits(int value, int digits) { return value >= 0 && value < (digits == 4 ? 10000 : 100); }

// Fills from the right, padding with zeros, and returns the position after the last digit: 7 in
// two digits is "07". Higher digits would be lost without a sign, so callers check the range
// first.
wchar_t* PutDigits(wchar_t* out, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// Null when a field does not fit its fixed width.
wchar_t* PutDate(wchar_t* out, int year, int month, int day) {
    // All the fields are tested before the first character is written.
    if (!FitsDigits(year, 4) || !FitsDigits(month, 2) || !FitsDigits(day, 2)) return nullptr;
    out = PutDigits(out, year, 4);
    *out++ = L'-';
    out = PutDigits(out, month, 2);
    *out++ = L'-';
    return PutDigits(out, day, 2);
}

// Null when a field does not fit, like PutDate. The fraction is left out altogether when it is
// zero.
wchar_t* PutTime(wchar_t* out, int hour, int minute, int second, int millisecond) {
    if (!FitsDigits(hour, 2) || !FitsDigits(minute, 2) || !FitsDigits(second, 2) ||
        millisecond < 0 || millisecond > 999)
        return nullptr;
    out = PutDigits(out, hour, 2);
    *out++ = L':';
    out = PutDigits(out, minute, 2);
    *out++ = L':';
    out = PutDigits(out, second, 2);
    if (millisecond != 0) {
        *out++ = L',';
        // Each zero removed narrows the field by one, which preserves the leading zeros: 250
        // becomes ",25" and 50 becomes ",05". The loop ends because the value is not zero here.
        int digits = 3;
        while (millisecond % 10 == 0) {  // the zeros at the end are left out
            millisecond /= 10;
            --digits;
        }
        out = PutDigits(out, millisecond, digits);
    }
    return out;
}

wchar_t* PutZone(wchar_t* out, int offsetMinutes) {
    if (offsetMinutes == 0) {
        *out++ = L'Z';
        return out;
    }
    // Keeps the hours to two digits, with "-99:59" the lowest offset written, and makes the
    // negation below free of overflow.
    if (offsetMinutes <= -100 * 60 || offsetMinutes >= 100 * 60) return nullptr;
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    *out++ = offsetMinutes < 0 ? L'-' : L'+';
    out = PutDigits(out, magnitude / 60, 2);
    *out++ = L':';
    return PutDigits(out, magnitude % 60, 2);
}

// The buffer has no terminator, so the length goes along with the pointer.
Text FromBuffer(const wchar_t* begin, const wchar_t* end) {
    return Text(begin, static_cast<int32_t>(end - begin));
}

Text DateTextByPrintf(int year, int month, int day) {
    Text text;
    text.Format(L"%04d-%02d-%02d", year, month, day);
    return text;
}

Text TimeTextByPrintf(int hour, int minute, int second, int millisecond) {
    Text text;
    text.Format(L"%02d:%02d:%02d", hour, minute, second);
    if (millisecond != 0) {
        Text fraction;
        fraction.Format(L"%c%03d", L',', millisecond);
        // Cuts the zeros at the end as PutTime does, so that 250 ms reads ",25" on both roads.
        int32_t length = fraction.GetLength();
        while (length > 0 && fraction[length - 1] == L'0') --length;
        fraction.Truncate(length);
        text += fraction;
    }
    return text;
}

// Takes any int, unlike PutZone: 6000 minutes are written as "+100:00".
void AppendZoneByPrintf(Text& text, int offsetMinutes) {
    if (offsetMinutes == 0) {
        text += L'Z';
        return;
    }
    // 64 bits, so that the magnitude of INT_MIN minutes does not overflow
    const int64_t magnitude =
        offsetMinutes < 0 ? -static_cast<int64_t>(offsetMinutes) : offsetMinutes;
    text += offsetMinutes < 0 ? L'-' : L'+';
    text.AppendFormat(L"%02lld:%02lld", static_cast<long long>(magnitude / 60),
                      static_cast<long long>(magnitude % 60));
}

Text TimeText(int hour, int minute, int second, int millisecond) {
    wchar_t buffer[kLongestForm];
    if (wchar_t* end = PutTime(buffer, hour, minute, second, millisecond))
        return FromBuffer(buffer, end);
    return TimeTextByPrintf(hour, minute, second, millisecond);
}

Text TimeWithZoneText(int hour, int minute, int second, int millisecond, int offsetMinutes) {
    wchar_t buffer[kLongestForm];
    if (wchar_t* end = PutTime(buffer, hour, minute, second, millisecond)) {
        // If only the zone fails to fit, the time already in the buffer is abandoned and the whole
        // text is built again below.
        if ((end = PutZone(end, offsetMinutes))) return FromBuffer(buffer, end);
    }
    Text text = TimeTextByPrintf(hour, minute, second, millisecond);
    AppendZoneByPrintf(text, offsetMinutes);
    return text;
}

}  // namespace

// For a zone other than UTC the ticks arrive as local wall-clock fields. They must be stored
// first, since the clock reads them from this object to find the offset to subtract.
Time::Time(uint64_t ticks, TimeZone zone) : ticks_(static_cast<int64_t>(ticks)) {
    if (zone != TimeZone::UTC) ticks_ -= GetWallClock().GetLocalOffset(*this, true);
}

// Fields that fail the check give a default-constructed Time instead of an error, so a caller that
// must tell the two apart has to check beforehand.
Time Time::FromSystemTime(const SYSTEMTIME& st, TimeZone zone) {
    if (!IsValidSystemTime(st)) return Time();
    const int64_t ticks = DaysSince1601(st.wYear, st.wMonth, st.wDay) * kTicksPerDay +
                          st.wHour * kTicksPerHour + st.wMinute * kTicksPerMinute +
                          st.wSecond * kTicksPerSecond + st.wMilliseconds * kTicksPerMillisecond;
    return Time(static_cast<uint64_t>(ticks), zone);
}

SYSTEMTIME Time::ToSystemTime(TimeZone zone) const {
    using namespace std::chrono;
    int64_t ticks = ticks_;
    if (zone != TimeZone::UTC) ticks += GetWallClock().GetLocalOffset(*this, false);
    // Floored so that the rest within the day is not negative. Tick -1 falls on day -1, the last
    // moment of 1600-12-31, where plain division would choose day 0 and leave a negative time.
    const int64_t days = FloorDiv(ticks, kTicksPerDay);
    const int64_t inDay = ticks - days * kTicksPerDay;
    constexpr sys_days kEpoch = sys_days{std::chrono::year{1601} / January / 1};
    const year_month_day date{kEpoch + std::chrono::days{days}};
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    st.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    st.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    // Both sides count from Sunday as 0, so the value needs no shift.
    st.wDayOfWeek = static_cast<WORD>(weekday{kEpoch + std::chrono::days{days}}.c_encoding());
    st.wHour = static_cast<WORD>(inDay / kTicksPerHour);
    st.wMinute = static_cast<WORD>(inDay / kTicksPerMinute % 60);
    st.wSecond = static_cast<WORD>(inDay / kTicksPerSecond % 60);
    st.wMilliseconds = static_cast<WORD>(inDay / kTicksPerMillisecond % 1000);
    return st;
}

// Gives the stored UTC ticks, or for another zone the ticks whose fields read as local time.
uint64_t Time::ToFileTime(TimeZone zone) const {
    int64_t ticks = ticks_;
    if (zone != TimeZone::UTC) ticks += GetWallClock().GetLocalOffset(*this, false);
    return static_cast<uint64_t>(ticks);
}

namespace details {

// Keeps whole microseconds, each worth 10 ticks: 123456789 ns become 123456 us and then 1234560
// ticks.
Time SystemWallClock::Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Time::FromTicks(static_cast<int64_t>(now.tv_sec) * kTicksPerSecond +
                           static_cast<int64_t>(now.tv_nsec / 1000) * 10 + kTicksFrom1601To1970);
}

// The offset is local minus UTC, positive east of Greenwich. tIsLocal says whether t is a UTC
// moment or holds local wall-clock fields. When the C library cannot convert the time, the answer
// is 0.
int64_t SystemWallClock::GetLocalOffset(Time t, bool tIsLocal) {
    const int64_t ticks = FloorDiv(t.Ticks(), kTicksPerMillisecond) * kTicksPerMillisecond;
    const time_t seconds = time_t(UnixSeconds(ticks));
    if (!tIsLocal) {
        tm local{};
        if (!localtime_r(&seconds, &local)) return 0;
        return static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
    }
    // The ticks hold local wall-clock fields; mktime finds the UTC moment they name.
    tm fields{};
    // gmtime_r only splits the count into fields here, without applying any zone shift.
    if (!gmtime_r(&seconds, &fields)) return 0;
    // A negative value lets mktime work out for itself whether daylight saving time is in force.
    fields.tm_isdst = -1;
    // A result of -1 is also the valid second before 1970, so errno is cleared first and only the
    // two together count as failure.
    errno = 0;
    const time_t utc = mktime(&fields);
    if (utc == time_t(-1) && errno != 0) return 0;
    // If the fields say 12:00 in a zone one hour ahead, mktime answers 11:00 UTC, and the
    // difference is +3600 seconds.
    return (static_cast<int64_t>(seconds) - static_cast<int64_t>(utc)) * kTicksPerSecond;
}

}  // namespace details

// The acquire load pairs with the exchange in SetWallClock, so a thread that sees a new clock also
// sees what was written to it before it was installed.
IWallClock& GetWallClock() {
    IWallClock* clock = g_wallClock.load(std::memory_order_acquire);
    return clock ? *clock : SystemClock();
}

// Returns the clock installed before, or null if that was the system clock, so a caller can put it
// back later. Passing null returns to the system clock. Nothing here deletes a clock, and an
// installed one must live as long as it may be used.
IWallClock* SetWallClock(IWallClock* clock) {
    return g_wallClock.exchange(clock, std::memory_order_acq_rel);
}

// 2000 is a leap year and 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 has 0 days, so no day can be valid in it.
int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A null text is refused; otherwise the text is read up to its terminator.
bool ParseUInt(const wchar_t* text, uint32_t& value) { return text && ParseUIntView(text, value); }

// Monday is 0 and Sunday 6. Day 0 was a Monday, so the remainder by 7 is the weekday itself:
// 1601-01-04 is day 3, a Thursday. The second remainder keeps the result in range for years before
// 1601.
int IsoWeekdayOfJan4(int year) {
    // 1601-01-01 was a Monday.
    const int64_t days = DaysSince1601(year, 1, 4);
    return static_cast<int>(((days % 7) + 7) % 7);
}

// ISO week 1 is the week that holds January 4, so stepping back by that day's weekday reaches its
// Monday. In 2022 January 4 is a Tuesday (1), and the week starts on January 3.
Time IsoWeekOneStart(int year) {
    return Time::FromTicks((DaysSince1601(year, 1, 4) - IsoWeekdayOfJan4(year)) * kTicksPerDay);
}

bool OrdinalDateToDate(int year, uint32_t dayOfYear, uint32_t& month, uint32_t& day) {
    if (year < kMinYear || year > kMaxYear) return false;
    if (dayOfYear < 1 || dayOfYear > (IsLeapYear(year) ? 366u : 365u)) return false;
    // Takes off whole months until the rest fits in one. Day 60 leaves 29 after January: February
    // 29 in a leap year, otherwise one more step gives March 1.
    uint32_t left = dayOfYear;
    for (int m = 1; m <= 12; ++m) {
        const uint32_t inMonth = static_cast<uint32_t>(DaysInMonth(year, m));
        if (left <= inMonth) {
            month = static_cast<uint32_t>(m);
            day = left;
            return true;
        }
        left -= inMonth;
    }
    return false;
}

bool WeekDateToDate(int year, int week, int weekday, uint32_t& outYear, uint32_t& month,
                    uint32_t& day) {
    // The upper limit of the week depends on the year and is tested below.
    if (year < kMinYear || year > kMaxYear || week < 1 || weekday < 1 || weekday > 7) return false;
    const int64_t start = IsoWeekOneStart(year).Ticks() / kTicksPerDay;
    const int64_t next = IsoWeekOneStart(year + 1).Ticks() / kTicksPerDay;
    // The distance between two week-one Mondays is a whole number of weeks, 52 or 53. For 2020 it
    // is 371 days, so week 53 is accepted; in a year of 52 weeks it is refused.
    if (week > (next - start) / 7) return false;
    const SYSTEMTIME st =
        Time::FromTicks((start + static_cast<int64_t>(week - 1) * 7 + (weekday - 1)) * kTicksPerDay)
            .ToSystemTime(TimeZone::UTC);
    // The year comes from the resulting day, as the first or last week can reach into a
    // neighbouring year.
    outYear = st.wYear;
    month = st.wMonth;
    day = st.wDay;
    return true;
}

WexoPlatform::WexoStringT<wchar_t> FormatIso8601Date(int year, int month, int day) {
    wchar_t buffer[kLongestForm];
    if (const wchar_t* end = PutDate(buffer, year, month, day)) return FromBuffer(buffer, end);
    return DateTextByPrintf(year, month, day);
}

WexoPlatform::WexoStringT<wchar_t> FormatIso8601Time(int hour, int minute, int second,
                                                     int millisecond) {
    return TimeText(hour, minute, second, millisecond);
}

WexoPlatform::WexoStringT<wchar_t> FormatIso8601TimeWithZone(int hour, int minute, int second,
                                                             int millisecond, int offsetMinutes) {
    return TimeWithZoneText(hour, minute, second, millisecond, offsetMinutes);
}

WexoPlatform::WexoStringT<wchar_t> FormatIso8601DateTime(int year, int month, int day, int hour,
                                                         int minute, int second, int millisecond,
                                                         int offsetMinutes) {
    wchar_t buffer[kLongestForm];
    // Date, time and zone continue in the same buffer, each starting where the last ended. A null
    // from any of them drops the buffer, and the text is put together from its parts below.
    if (wchar_t* end = PutDate(buffer, year, month, day)) {
        *end++ = L'T';
        if ((end = PutTime(end, hour, minute, second, millisecond)) &&
            (end = PutZone(end, offsetMinutes)))
            return FromBuffer(buffer, end);
    }
    Text text = FormatIso8601Date(year, month, day);
    text += L'T';
    text += TimeWithZoneText(hour, minute, second, millisecond, offsetMinutes);
    return text;
}

// Leaves missing fields at 0 and does not report the precision: "2022-02" gives month 2 and day 0.
// Null text is refused.
bool ParseIso8601Date(const wchar_t* text, int& year, int& month, int& day) {
    int fields = 0;
    return text && ParseDate(text, year, month, day, fields);
}

bool ParseIso8601Time(const wchar_t* text, int& hour, int& minute, int& second, int& millisecond,
                      int& offsetMinutes) {
    bool hasZone = false;
    int zoneMinute = 0;
    return text &&
           ParseTime(text, hour, minute, second, millisecond, offsetMinutes, hasZone, zoneMinute);
}

namespace {

// The fields of a date-time text, before they are checked.
struct DateTimeFields {
    int year = 0, month = 0, day = 0;
    int fields = 0;  // as ParseDate answers
    int hour = 0, minute = 0, second = 0, millisecond = 0, offset = 0;
    // Stays true when the text has no time part, so a date alone is taken as midnight UTC, not as
    // local midnight.
    bool hasZone = true;
    int zoneMinute = 0;
};

// False at the terminator, which is what stops the loops that advance over digits.
bool IsDigitAt(const wchar_t* p) { return *p >= L'0' && *p <= L'9'; }

// The characters must already be known to be digits. Callers pass at most nine, so the int cannot
// overflow.
int DigitsValue(const wchar_t* p, size_t count) {
    int value = 0;
    for (size_t i = 0; i < count; ++i) value = value * 10 + static_cast<int>(p[i] - L'0');
    return value;
}

// The usual extended form, read at fixed positions: YYYY-MM-DDThh:mm:ss, an optional fraction
// ('.' or ',' and digits) and an optional zone (Z, +hh:mm, +hhmm, +hh or the same with '-').
// False for any other text, which the general reader then takes; what is accepted here the
// general reader reads to the same fields.
bool ScanExtendedDateTime(const wchar_t* text, DateTimeFields& f) {
    // A 'd' stands for any digit and other characters for themselves. The 19 positions fix the
    // offsets used below: year at 0, month at 5, day at 8, hour at 11, minute at 14 and second at
    // 17.
    static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd";
    for (size_t i = 0; i + 1 < sizeof kShape; ++i) {  // in order, so the terminator stops it
        if (kShape[i] == 'd' ? !IsDigitAt(text + i) : text[i] != static_cast<wchar_t>(kShape[i]))
            return false;
    }
    f.year = DigitsValue(text, 4);
    f.month = DigitsValue(text + 5, 2);
    f.day = DigitsValue(text + 8, 2);
    f.fields = 3;
    f.hour = DigitsValue(text + 11, 2);
    f.minute = DigitsValue(text + 14, 2);
    f.second = DigitsValue(text + 17, 2);
    const wchar_t* p = text + 19;
    double fraction = 0;
    if (*p == L'.' || *p == L',') {
        const wchar_t* digits = ++p;
        while (IsDigitAt(p)) ++p;
        const auto count = static_cast<size_t>(p - digits);
        // A separator with no digits after it is left to the general reader, which refuses it too.
        if (count == 0) return false;
        const size_t kept = std::min<size_t>(count, 9);  // as the general reader keeps them
        fraction = static_cast<double>(static_cast<uint32_t>(DigitsValue(digits, kept))) /
                   kPowersOfTen[kept];
    }
    f.millisecond = static_cast<int>(std::trunc(fraction * 1000));
    if (*p == L'\0') {
        // Same rule as in ParseTime: the present offset is filled in, and hasZone tells the caller
        // that the text did not state it.
        f.hasZone = false;
        IWallClock& clock = GetWallClock();
        f.offset = static_cast<int>(clock.GetLocalOffset(clock.Now(), false) / kTicksPerMinute);
        return true;
    }
    if (*p == L'Z') return p[1] == L'\0';
    if (*p != L'+' && *p != L'-') return false;
    const bool negative = *p++ == L'-';
    if (!IsDigitAt(p) || !IsDigitAt(p + 1)) return false;
    const int zoneHour = DigitsValue(p, 2);
    p += 2;
    // The colon is optional, so "+01:30" and "+0130" both reach the minutes here.
    if (*p == L':') ++p;
    int zoneMinute = 0;
    if (*p != L'\0') {
        // The tests run from left to right and stop at the terminator, so p[2] is read only after
        // two digits have been found.
        if (!IsDigitAt(p) || !IsDigitAt(p + 1) || p[2] != L'\0') return false;
        zoneMinute = DigitsValue(p, 2);
    } else if (p[-1] == L':') {
        return false;
    }
    f.offset = zoneHour * 60 + zoneMinute;
    if (negative) f.offset = -f.offset;
    f.zoneMinute = zoneMinute;
    return true;
}

bool ReadDateTimeFields(const wchar_t* text, DateTimeFields& f) {
    if (ScanExtendedDateTime(text, f)) return true;
    // A scan that gave up late has already filled some fields, so the general reader starts from
    // fresh defaults.
    f = DateTimeFields();
    const std::wstring_view whole(text);
    const size_t t = FindAny(whole, L"T");
    const std::wstring_view dateText = whole.substr(0, t);
    const std::wstring_view timeText =
        t == std::wstring_view::npos ? std::wstring_view{} : whole.substr(t + 1);
    if (dateText.empty() || !ParseDate(dateText, f.year, f.month, f.day, f.fields)) return false;
    // Without a time part the defaults stand: midnight, offset 0 and hasZone true.
    return timeText.empty() || ParseTime(timeText, f.hour, f.minute, f.second, f.millisecond,
                                         f.offset, f.hasZone, f.zoneMinute);
}

}  // namespace

// Answers in UTC whatever zone the text used, and writes out only on success.
bool ParseIso8601DateTime(const wchar_t* text, SYSTEMTIME& out) {
    if (!text) return false;
    DateTimeFields f;
    if (!ReadDateTimeFields(text, f)) return false;
    // A date of reduced precision stands for its first day.
    if (f.fields < 2) f.month = 1;
    if (f.fields < 3) f.day = 1;
    // The single range check for both readers. The month is tested before the day, whose limit
    // depends on it. An hour of 24 and a second of 60 are refused, and an offset must be shorter
    // than a full day.
    if (f.year < kMinYear || f.year > kMaxYear || f.month < 1 || f.month > 12 || f.day < 1 ||
        f.day > DaysInMonth(f.year, f.month) || f.hour >= 24 || f.minute >= 60 || f.second >= 60 ||
        f.millisecond >= 1000 || f.zoneMinute >= 60 || f.offset <= -24 * 60 || f.offset >= 24 * 60)
        return false;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(f.year);
    st.wMonth = static_cast<WORD>(f.month);
    st.wDay = static_cast<WORD>(f.day);
    st.wHour = static_cast<WORD>(f.hour);
    st.wMinute = static_cast<WORD>(f.minute);
    st.wSecond = static_cast<WORD>(f.second);
    st.wMilliseconds = static_cast<WORD>(f.millisecond);
    // Zone-less text is local time; its offset is the one in force at that moment.
    const Time moment = Time::FromSystemTime(st, f.hasZone ? TimeZone::UTC : TimeZone::Local);
    // A stated offset is subtracted to reach UTC: 10:00+01:30 becomes 08:30. Zone-less text was
    // already converted by FromSystemTime, so nothing more is taken off and the offset the reader
    // filled in is ignored.
    const int64_t ticks =
        moment.Ticks() - static_cast<int64_t>(f.hasZone ? f.offset : 0) * kTicksPerMinute;
    // The offset can push the moment below the first tick: 1601-01-01T00:00:00+01:00 is an hour
    // before it and is refused.
    if (ticks < 0) return false;
    // Converting back from ticks also fills in the day of the week, which st does not have.
    out = Time::FromTicks(ticks).ToSystemTime(TimeZone::UTC);
    return true;
}

}  // namespace WexoUtils
