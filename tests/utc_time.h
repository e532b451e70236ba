// A point in time from its UTC calendar fields, for tests that set or expect dates.
#pragma once

#include "foundation/core/time.h"

namespace WexoTest {

inline WexoUtils::Time UtcTime(int year, int month, int day, int hour, int minute, int second,
                               int millisecond = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(millisecond);
    return WexoUtils::Time::FromSystemTime(st, WexoUtils::TimeZone::UTC);
}

}  // namespace WexoTest
