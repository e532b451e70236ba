// Formatting cost: the string class's Format against snprintf and fmt (when installed), and
// message-text formatting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "foundation/strings/wexo_string.h"

#if __has_include(<fmt/format.h>)
#define FMT_HEADER_ONLY
#include <fmt/format.h>
#define WEXO_HAVE_FMT 1
#endif

namespace {

using WexoPlatform::WexoStringA;
using WexoPlatform::WexoStringW;

void BM_FormatNarrow(benchmark::State& state) {
    WexoStringA s;
    int i = 0;
    for (auto _ : state) {
        s.Format("%s-%d-%.3f", "name", i++, 3.14159);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(BM_FormatNarrow)->Iterations(1'000'000);

void BM_FormatWide(benchmark::State& state) {
    WexoStringW s;
    int i = 0;
    for (auto _ : state) {
        s.Format(L"%s-%d-%.3f", L"name", i++, 3.14159);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(BM_FormatWide)->Iterations(1'000'000);

void BM_Snprintf(benchmark::State& state) {
    char buffer[64];
    int i = 0;
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%s-%d-%.3f", "name", i++, 3.14159);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_Snprintf)->Iterations(1'000'000);

// The string-building anchors print once into room on the stack and copy the text, as a
// caller would when the text is known to be short.
void BM_SnprintfToString(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        char buffer[64];
        const int n = std::snprintf(buffer, sizeof buffer, "%s-%d-%.3f", "name", i++, 3.14159);
        std::string s(buffer, static_cast<size_t>(n));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_SnprintfToString)->Iterations(1'000'000);

// The wide anchor: swprintf cannot measure, so it prints into room and then copies the text.
void BM_SwprintfToString(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        wchar_t buffer[64];
        const int n = std::swprintf(buffer, 64, L"%ls-%d-%.3f", L"name", i++, 3.14159);
        std::wstring s(buffer, static_cast<size_t>(n));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_SwprintfToString)->Iterations(1'000'000);

// Appending a formatted record to a growing text, against snprintf appending to std::string.
void BM_AppendFormat(benchmark::State& state) {
    WexoStringA s;
    int i = 0;
    for (auto _ : state) {
        if (s.GetLength() > 4096) s.Empty();
        s.AppendFormat("%s=%d;", "key", i++);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(BM_AppendFormat)->Iterations(1'000'000);

void BM_SnprintfAppend(benchmark::State& state) {
    std::string s;
    int i = 0;
    for (auto _ : state) {
        if (s.size() > 4096) s.clear();
        char buffer[64];
        const int n = std::snprintf(buffer, sizeof buffer, "%s=%d;", "key", i++);
        s.append(buffer, static_cast<size_t>(n));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_SnprintfAppend)->Iterations(1'000'000);

#ifdef WEXO_HAVE_FMT
void BM_Fmt(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        std::string s = fmt::format("{}-{}-{:.3f}", "name", i++, 3.14159);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_Fmt)->Iterations(1'000'000);
#endif

void BM_FormatMessage(benchmark::State& state) {
    WexoStringW s;
    int i = 0;
    for (auto _ : state) {
        s.FormatMessage(L"Hello %1, you have %2!d! items%n", L"Bob", i++);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(BM_FormatMessage)->Iterations(10'000);

}  // namespace
