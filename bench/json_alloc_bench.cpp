// Heap allocations a pass of the JSON reader and writer makes beside nlohmann-json and
// RapidJSON, on the listings of json_bench. Every allocation of this program is counted at
// malloc, so its times mean nothing: json_bench measures time without this counting.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/json_listing.h"
#include "cloud/json/json.h"

// Whichever library asks, the block comes through here.
extern "C" {
// The names under which glibc exposes its own allocator. The replacements below forward to them,
// since calling malloc from within malloc would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {

// Atomic because any thread may allocate, and initialised at compile time, so it is ready for
// allocations made before main. Relaxed additions suffice: the number orders no other data.
std::atomic<long long> g_allocations{0};
}

extern "C" {
// Defined in the program itself, this takes the place of the C library's malloc. The standard
// operator new gets its memory from malloc, so C++ allocations are counted too.
void* malloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
// Counts one for a call, whether the block grows in place or moves.
void* realloc(void* block, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
// Not counted, but replaced together with the others so that blocks go back to the allocator they
// came from.
void free(void* block) { __libc_free(block); }
}

namespace {

using JsonBench::Listing;
using JsonBench::WexoParse;

// Runs the pass once a iteration and reports its allocations.
template <class Pass>
void Count(benchmark::State& state, Pass pass) {
    long long total = 0;
    for (auto _ : state) {
        // The difference is taken tightly around the pass, which keeps the benchmark library's own
        // allocations out of the total.
        const long long before = g_allocations.load();
        pass();
        total += g_allocations.load() - before;
    }
    // kAvgIterations divides by the number of iterations: a total of 1,200 over 3 passes shows as
    // 400.
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

void BM_Wexo_ParseUtf8(benchmark::State& state) {
    // Fetched before counting starts, so building the listing is not part of the result. The
    // decoding to wide text inside WexoParse is.
    const std::string& bytes = Listing(state);
    Count(state, [&] { benchmark::DoNotOptimize(WexoParse(bytes)); });
}

template <class J>
void BM_Nlohmann_Parse(benchmark::State& state) {
    const std::string& bytes = Listing(state);
    Count(state, [&] { benchmark::DoNotOptimize(J::parse(bytes)); });
}

void BM_RapidJson_Parse(benchmark::State& state) {
    const std::string& bytes = Listing(state);
    Count(state, [&] {
        // A new document for a pass starts with an empty memory pool, so the pool's blocks are
        // counted again rather than reused.
        rapidjson::Document document;
        document.Parse(bytes.c_str(), bytes.size());
        benchmark::DoNotOptimize(document);
    });
}

void BM_Wexo_Write(benchmark::State& state) {
    // Parsed outside the pass, so the count covers the writer and the growth of its output vector.
    const WexoUtils::Any value = WexoParse(Listing(state));
    Count(state, [&] {
        std::vector<wchar_t> out;
        Json::Write(out, value);
        benchmark::DoNotOptimize(out.data());
    });
}

template <class J>
void BM_Nlohmann_Write(benchmark::State& state) {
    const J value = J::parse(Listing(state));
    Count(state, [&] { benchmark::DoNotOptimize(value.dump()); });
}

// Three iterations are fixed because a count, unlike a time, needs no long run to settle.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(JsonBench::kSmallListing)->Arg(JsonBench::kLargeListing)->Iterations(3);
}

BENCHMARK(BM_Wexo_ParseUtf8)->Apply(Sizes);
// The explicit name drops the template argument and keeps the plain and the insertion-ordered
// variant apart in the report.
BENCHMARK(BM_Nlohmann_Parse<nlohmann::json>)->Name("BM_Nlohmann_Parse")->Apply(Sizes);
BENCHMARK(BM_Nlohmann_Parse<nlohmann::ordered_json>)
    ->Name("BM_NlohmannOrdered_Parse")
    ->Apply(Sizes);
BENCHMARK(BM_RapidJson_Parse)->Apply(Sizes);
BENCHMARK(BM_Wexo_Write)->Apply(Sizes);
BENCHMARK(BM_Nlohmann_Write<nlohmann::json>)->Name("BM_Nlohmann_Write")->Apply(Sizes);
BENCHMARK(BM_Nlohmann_Write<nlohmann::ordered_json>)
    ->Name("BM_NlohmannOrdered_Write")
    ->Apply(Sizes);

}  // namespace
