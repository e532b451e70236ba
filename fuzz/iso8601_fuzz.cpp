// ISO 8601 date, time and date-time text from arbitrary bytes, one wide character per byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/core/time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text(data, data + size);
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    WexoUtils::ParseIso8601Date(text.c_str(), a, b, c);
    WexoUtils::ParseIso8601Time(text.c_str(), a, b, c, d, e);
    SYSTEMTIME st{};
    if (WexoUtils::ParseIso8601DateTime(text.c_str(), st) &&
        WexoUtils::Time::FromSystemTime(st, WexoUtils::TimeZone::UTC)
                .ToSystemTime(WexoUtils::TimeZone::UTC)
                .wYear != st.wYear)
        __builtin_trap();
    return 0;
}
