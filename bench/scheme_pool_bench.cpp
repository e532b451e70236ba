// Building and releasing the pool of the built-in scheme tables, and activating a scheme (a copy
// of its 46 x 32 shared records into a working table), against copying a flat table of plain
// records of the same size.
#include <benchmark/benchmark.h>

#include <memory>

#include "themes/tables/scheme_pool.h"

using namespace Framework::Theme;

static void BuildAndReleasePool(benchmark::State& state) {
    for (auto _ : state) {
        SchemePool pool(PoolBlocks().size());
        benchmark::DoNotOptimize(pool.RecordCount());
    }
}
BENCHMARK(BuildAndReleasePool)->Unit(benchmark::kMicrosecond);

static void ActivateScheme(benchmark::State& state) {
    const SchemePool pool(PoolBlocks().size());
    auto active = std::make_unique<ThemeProps>();
    size_t block = 0;
    for (auto _ : state) {
        *active = pool.Table(block);
        block = (block + 1) % pool.BlockCount();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ActivateScheme)->Unit(benchmark::kMicrosecond);

static void CopyFlatTable(benchmark::State& state) {
    using Flat = std::array<std::array<ControlProps_, kStateCount>, kRowCount>;
    const auto source = std::make_unique<Flat>();
    auto active = std::make_unique<Flat>();
    for (auto _ : state) {
        *active = *source;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyFlatTable)->Unit(benchmark::kMicrosecond);
