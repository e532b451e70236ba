// Any against std::any for copies and assignments, and the sampled wide-string hash against
// std::hash<std::wstring> on path-like keys (throughput and bucket lengths).
#include <benchmark/benchmark.h>

#include <any>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/core/any.h"
#include "foundation/core/string_hash.h"

namespace {

// Compares two value holders on copying and assigning, and two string hashes on speed and on how
// evenly they fill a hash table. CopyAndAssign and HashKeys hold the shared work as templates, and
// the small benchmark functions only choose the type and the sample values. The keys are built
// once, outside timing, and serve all the hash benchmarks.
constexpr int kValues = 1'000'000;

// A GUID takes 16 bytes. In libstdc++, std::any keeps in place only what fits in one pointer, so
// there a GUID goes to the heap while a double on a 64-bit build does not.
GUID SampleGuid(int i) {
    return GUID{static_cast<std::uint32_t>(i), 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
}

template <class Value, class Make>
void CopyAndAssign(benchmark::State& state, Make make) {
    std::vector<Value> source;
    source.reserve(kValues);
    for (int i = 0; i < kValues; ++i) source.emplace_back(make(i));
    // Value needs a default constructor for this. The elements are empty in the first round only;
    // later rounds assign over the values left by the round before.
    std::vector<Value> target(kValues);
    for (auto _ : state) {
        std::vector<Value> copies(source);
        // Sources are taken from the back: target[0] gets copies[999999]. The copies are destroyed
        // at the end of each round, inside the timing.
        for (int i = 0; i < kValues; ++i) target[i] = copies[kValues - 1 - i];
        benchmark::DoNotOptimize(target.data());
    }
    // Each value counts twice, once for its copy and once for its assignment.
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}

void BM_Any_Double(benchmark::State& s) {
    CopyAndAssign<WexoUtils::Any>(s, [](int i) { return WexoUtils::Any(i * 0.5); });
}
void BM_StdAny_Double(benchmark::State& s) {
    CopyAndAssign<std::any>(s, [](int i) { return std::any(i * 0.5); });
}
void BM_Any_Guid(benchmark::State& s) {
    CopyAndAssign<WexoUtils::Any>(s, [](int i) { return WexoUtils::Any(SampleGuid(i)); });
}
void BM_StdAny_Guid(benchmark::State& s) {
    CopyAndAssign<std::any>(s, [](int i) { return std::any(SampleGuid(i)); });
}
void BM_Any_String(benchmark::State& s) {
    CopyAndAssign<WexoUtils::Any>(s, [](int i) {
        return WexoUtils::Any(WexoPlatform::WexoStringT<wchar_t>(std::to_wstring(i).c_str()));
    });
}
void BM_StdAny_String(benchmark::State& s) {
    CopyAndAssign<std::any>(s, [](int i) {
        return std::any(WexoPlatform::WexoStringT<wchar_t>(std::to_wstring(i).c_str()));
    });
}
BENCHMARK(BM_Any_Double)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdAny_Double)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Any_Guid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdAny_Guid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Any_String)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdAny_String)->Unit(benchmark::kMillisecond);

// 100k keys shaped like file paths that share long prefixes.
const std::vector<std::wstring>& PathKeys() {
    static const std::vector<std::wstring> keys = [] {
        std::vector<std::wstring> result;
        result.reserve(100'000);
        // Key 100 lies in folder3, as 100 % 97 is 3, and ends in asset_100.svg. The running number
        // keeps all keys distinct.
        for (int i = 0; i < 100'000; ++i)
            result.push_back(L"/home/user/Documents/Projects/folder" + std::to_wstring(i % 97) +
                             L"/asset_" + std::to_wstring(i) + L".svg");
        return result;
    }();
    return keys;
}

template <class Hash>
void HashKeys(benchmark::State& state) {
    const auto& keys = PathKeys();
    Hash hash;
    for (auto _ : state)
        for (const auto& key : keys) benchmark::DoNotOptimize(hash(key));
    state.SetItemsProcessed(state.iterations() * keys.size());

    // Longest and mean occupied bucket of a set holding every key.
    std::unordered_set<std::wstring, Hash> set(keys.begin(), keys.end());
    std::size_t longest = 0, occupied = 0;
    // Runs after the timed loop. Bucket sizes 2, 0 and 1 would give a longest of 2 and a mean of 3
    // / 2 = 1.5, because empty buckets are left out.
    for (std::size_t b = 0; b < set.bucket_count(); ++b) {
        const std::size_t n = set.bucket_size(b);
        longest = std::max(longest, n);
        occupied += n ? 1 : 0;
    }
    state.counters["longest_bucket"] = static_cast<double>(longest);
    state.counters["mean_bucket"] = static_cast<double>(set.size()) / static_cast<double>(occupied);
}

void BM_Hash_WexoString(benchmark::State& state) {
    std::vector<WexoPlatform::WexoStringT<wchar_t>> keys;
    // Converted ahead of the loop, so only hashing is timed.
    for (const auto& key : PathKeys()) keys.emplace_back(key.c_str());
    std::hash<WexoPlatform::WexoStringT<wchar_t>> hash;
    for (auto _ : state)
        for (const auto& key : keys) benchmark::DoNotOptimize(hash(key));
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_Hash_WexoString);

// Gives the hash function the call operator that HashKeys and std::unordered_set expect.
struct SampledHash {
    std::size_t operator()(const std::wstring& s) const noexcept {
        return WexoUtils::HashWideString(s);
    }
};

void BM_Hash_Sampled(benchmark::State& s) { HashKeys<SampledHash>(s); }
void BM_Hash_Std(benchmark::State& s) { HashKeys<std::hash<std::wstring>>(s); }
BENCHMARK(BM_Hash_Sampled);
BENCHMARK(BM_Hash_Std);

}  // namespace
