// The string class beside std::wstring: one-character appends, appends of short pieces,
// replacing with a length change, searching, and copies dropped on many threads at once. Sizes
// sweep three decades so a reader sees which cost grows linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/strings/wexo_string.h"

namespace {

using WString = WexoPlatform::WexoStringT<wchar_t>;

constexpr int kPieces = 100'000;
constexpr const wchar_t kPiece[] = L"0123456789";

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000)->Arg(100'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
}

void WexoAppendChar(benchmark::State& state) {
    auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WString s;
        for (int i = 0; i < n; ++i) s.AppendChar(L'x');
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(WexoAppendChar)->Apply(Sizes);

void StdAppendChar(benchmark::State& state) {
    auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::wstring s;
        for (int i = 0; i < n; ++i) s.push_back(L'x');
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StdAppendChar)->Apply(Sizes);

// Text of about n characters: "the quick brown fox " repeated, so a fifth of the words match.
std::wstring FoxText(int64_t n) {
    std::wstring text;
    while (static_cast<int64_t>(text.size()) < n) text += L"the quick brown fox ";
    text.resize(static_cast<size_t>(n));
    return text;
}

void WexoReplaceLonger(benchmark::State& state) {
    const std::wstring source = FoxText(state.range(0));
    const WString text(source.c_str(), static_cast<int32_t>(source.size()));
    for (auto _ : state) {
        WString s(text);
        benchmark::DoNotOptimize(s.Replace(L"fox", L"wolf"));
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(WexoReplaceLonger)->Apply(Sizes);

// The anchor: a simple loop that builds a new string.
void StdReplaceLonger(benchmark::State& state) {
    const std::wstring text = FoxText(state.range(0));
    const std::wstring from = L"fox", to = L"wolf";
    for (auto _ : state) {
        std::wstring out;
        size_t in = 0;
        for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, in)) {
            out.append(text, in, at - in).append(to);
            in = at + from.size();
        }
        out.append(text, in, std::wstring::npos);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(StdReplaceLonger)->Apply(Sizes);

// Searches that fail until the very end, so the whole text is scanned.
std::wstring SearchText(int64_t n) {
    std::wstring text = FoxText(n - 6);
    return text + L"needle";
}

void WexoFindText(benchmark::State& state) {
    const std::wstring source = SearchText(state.range(0));
    const WString text(source.c_str(), static_cast<int32_t>(source.size()));
    for (auto _ : state) benchmark::DoNotOptimize(text.Find(L"needle"));
}
BENCHMARK(WexoFindText)->Apply(Sizes);

void StdFindText(benchmark::State& state) {
    const std::wstring text = SearchText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(text.find(L"needle"));
}
BENCHMARK(StdFindText)->Apply(Sizes);

void WexoFindChar(benchmark::State& state) {
    const std::wstring source = SearchText(state.range(0));
    const WString text(source.c_str(), static_cast<int32_t>(source.size()));
    for (auto _ : state) benchmark::DoNotOptimize(text.Find(L'd'));
}
BENCHMARK(WexoFindChar)->Apply(Sizes);

void StdFindChar(benchmark::State& state) {
    const std::wstring text = SearchText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(text.find(L'd'));
}
BENCHMARK(StdFindChar)->Apply(Sizes);

// Append keeps no reserve by design (its capacity is fixed exactly), so each call moves the text
// into a new exact block and the cost grows with the square of the count: the sweep shows it.
void WexoAppendPieces(benchmark::State& state) {
    auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WString s;
        for (int i = 0; i < n; ++i) s.Append(kPiece, 10);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(WexoAppendPieces)->Arg(1'000)->Arg(10'000)->Arg(kPieces)->Unit(benchmark::kMillisecond);

void StdAppendPieces(benchmark::State& state) {
    auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::wstring s;
        for (int i = 0; i < n; ++i) s.append(kPiece, 10);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StdAppendPieces)->Arg(1'000)->Arg(10'000)->Arg(kPieces)->Unit(benchmark::kMillisecond);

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
