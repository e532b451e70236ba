// The string class beside std::wstring: one-character appends, appends of short pieces, and
// copies dropped on many threads at once.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/strings/wexo_string.h"

namespace {

using WString = WexoPlatform::WexoStringT<wchar_t>;

constexpr int kChars = 1'000'000;
constexpr int kPieces = 100'000;
constexpr const wchar_t kPiece[] = L"0123456789";

void WexoAppendChar(benchmark::State& state) {
    for (auto _ : state) {
        WString s;
        for (int i = 0; i < kChars; ++i) s.AppendChar(L'x');
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(WexoAppendChar)->Unit(benchmark::kMillisecond);

void StdAppendChar(benchmark::State& state) {
    for (auto _ : state) {
        std::wstring s;
        for (int i = 0; i < kChars; ++i) s.push_back(L'x');
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StdAppendChar)->Unit(benchmark::kMillisecond);

// Append keeps no reserve by design, so each call moves the text into a new exact block.
void WexoAppendPieces(benchmark::State& state) {
    for (auto _ : state) {
        WString s;
        for (int i = 0; i < kPieces; ++i) s.Append(kPiece, 10);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(WexoAppendPieces)->Unit(benchmark::kMillisecond);

void StdAppendPieces(benchmark::State& state) {
    for (auto _ : state) {
        std::wstring s;
        for (int i = 0; i < kPieces; ++i) s.append(kPiece, 10);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StdAppendPieces)->Unit(benchmark::kMillisecond);

const WString& SharedWexo() {
    static const WString text(L"a shared text of moderate length, copied by every thread");
    return text;
}

const std::wstring& SharedStd() {
    static const std::wstring text(L"a shared text of moderate length, copied by every thread");
    return text;
}

void WexoCopyAndDrop(benchmark::State& state) {
    const WString& source = SharedWexo();
    for (auto _ : state) {
        WString copy(source);
        benchmark::DoNotOptimize(copy.GetString());
    }
}
BENCHMARK(WexoCopyAndDrop)->Threads(8);

void StdCopyAndDrop(benchmark::State& state) {
    const std::wstring& source = SharedStd();
    for (auto _ : state) {
        std::wstring copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(StdCopyAndDrop)->Threads(8);

}  // namespace
