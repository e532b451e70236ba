// Calendar fields and points in time from them, for tests that set or expect dates.
#pragma once

#include "foundation/core/time.h"

namespace WexoTest {

// The fields as given; the day of the week stays 0.
inline SYSTEMTIME SystemTime(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0, int millisecond = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(millisecond);
    return st;
}

inline WexoUtils::Time UtcTime(int year, int month, int day, int hour, int minute, int second,
                               int millisecond = 0) {
    return WexoUtils::Time::FromSystemTime(
        SystemTime(year, month, day, hour, minute, second, millisecond), WexoUtils::TimeZone::UTC);
}

}  // namespace WexoTest
