// ISO 8601 text: reading a date-time beside strptime and timegm, writing one beside wcsftime
// into a wide buffer copied into a std::wstring.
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
        benchmark::DoNotOptimize(timegm(&fields));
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
    for (auto _ : state) {
        fields.tm_sec = second++ % 60;
        wchar_t buffer[64];
        const size_t n = std::wcsftime(buffer, 64, L"%Y-%m-%dT%H:%M:%S-01:30", &fields);
        std::wstring text(buffer, n);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Wcsftime);

}  // namespace
