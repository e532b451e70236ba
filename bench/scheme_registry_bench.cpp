// Finding a built-in scheme by its name, each of the seven and one unknown name in turn, against
// a std::unordered_map keyed by std::wstring holding the same names.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "themes/schemes/scheme_registry.h"

using namespace Framework::Theme;

namespace {

// Measures FindScheme against a hash map filled from the same registry. Names supplies both
// benchmarks with the registry's names in order, followed by one that is not registered, so each
// round includes a single miss. The names are prepared before the loops, leaving only the search
// and the step to the next name in the timing.
std::vector<WexoPlatform::WexoStringW> Names() {
    std::vector<WexoPlatform::WexoStringW> names;
    for (const SchemeRegistryEntry& entry : SchemeRegistry()) names.push_back(entry.name);
    names.emplace_back(L"Scheme_09_Unknown");
    return names;
}

void BM_FindScheme(benchmark::State& state) {
    const std::vector<WexoPlatform::WexoStringW> names = Names();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindScheme(names[next]));
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_FindScheme);

void BM_UnorderedMapFind(benchmark::State& state) {
    std::unordered_map<std::wstring, const SchemeRegistryEntry*> map;
    // The map keeps the entries' addresses, so they must stay in place while it is in use.
    for (const SchemeRegistryEntry& entry : SchemeRegistry())
        map.emplace(std::wstring(entry.name.GetString(), entry.name.GetLength()), &entry);
    std::vector<std::wstring> names;
    for (const WexoPlatform::WexoStringW& name : Names())
        names.emplace_back(name.GetString(), name.GetLength());
    size_t next = 0;
    for (auto _ : state) {
        const auto found = map.find(names[next]);
        // Hits and misses both end as a pointer, null for the unknown name.
        benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_UnorderedMapFind);

}  // namespace
