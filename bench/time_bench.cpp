// ISO 8601 text: reading a date-time beside strptime and timegm, writing one beside wcsftime
// into a wide buffer copied into a std::wstring. Both anchors do what ours does: the parsed zone
// offset is applied and the moment is broken down again in UTC, and the zone is printed from the
// offset.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cwchar>
#include <string>

#include "foundation/core/time.h"

namespace {

// Forms with a zone, so neither side asks the zone database.
void BM_ParseIso8601WithZone(benchmark::State& state) {
    static const wchar_t* const kTexts[] = {L"2022-02-24T23:30:15-01:00", L"20220224T233015Z",
                                            L"2022-02-24T23:30:15+05:30"};
    SYSTEMTIME st{};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(WexoUtils::ParseIso8601DateTime(kTexts[i++ % 3], st));
}
BENCHMARK(BM_ParseIso8601WithZone);

void BM_StrptimeTimegm(benchmark::State& state) {
    static const char* const kTexts[] = {"2022-02-24T23:30:15-0100", "20220224T233015Z",
                                         "2022-02-24T23:30:15+0530"};
    static const char* const kForms[] = {"%Y-%m-%dT%H:%M:%S%z", "%Y%m%dT%H%M%SZ",
                                         "%Y-%m-%dT%H:%M:%S%z"};
    int i = 0;
    for (auto _ : state) {
        tm fields{};
        const int k = i++ % 3;
        benchmark::DoNotOptimize(strptime(kTexts[k], kForms[k], &fields));
        // timegm ignores tm_gmtoff, which strptime's %z fills in.
        const time_t utc = timegm(&fields) - fields.tm_gmtoff;
        tm out{};
        benchmark::DoNotOptimize(gmtime_r(&utc, &out));
    }
}
BENCHMARK(BM_StrptimeTimegm);

void BM_FormatIso8601DateTime(benchmark::State& state) {
    int second = 0;
    for (auto _ : state) {
        const auto text =
            WexoUtils::FormatIso8601DateTime(2022, 2, 24, 9, 5, second++ % 60, 0, -90);
        benchmark::DoNotOptimize(text.GetString());
    }
}
BENCHMARK(BM_FormatIso8601DateTime);

void BM_Wcsftime(benchmark::State& state) {
    tm fields{};
    fields.tm_year = 122;
    fields.tm_mon = 1;
    fields.tm_mday = 24;
    fields.tm_hour = 9;
    fields.tm_min = 5;
    int second = 0;
    int offsetMinutes = -90;
    benchmark::DoNotOptimize(offsetMinutes);
    for (auto _ : state) {
        fields.tm_sec = second++ % 60;
        wchar_t buffer[64];
        size_t n = std::wcsftime(buffer, 64, L"%Y-%m-%dT%H:%M:%S", &fields);
        const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
        n += static_cast<size_t>(std::swprintf(buffer + n, 64 - n, L"%lc%02d:%02d",
                                               offsetMinutes < 0 ? L'-' : L'+', magnitude / 60,
                                               magnitude % 60));
        std::wstring text(buffer, n);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Wcsftime);

}  // namespace
