// Building and releasing the pool of the seven built-in scheme tables (budget: under 1 ms), and
// activating a scheme (a copy of its 46 x 32 shared records into a working table) in turn across
// the seven and from several threads at once, against copying a flat table of plain records of
// the same size. The first use in a fresh process (the dictionary texts, then the pool of
// tables) is measured in a forked child, beside a child that does nothing.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "themes/tables/scheme_pool.h"
#include "themes/tables/scheme_tables.h"

using namespace Framework::Theme;

// Set before this process builds the built-in tables itself; a child forked after that would
// find them built.
static bool tablesBuiltHere = false;

static void RunChild(benchmark::State& state, bool firstUse) {
    if (tablesBuiltHere) {
        state.SkipWithError("the tables are built already; run this before the others");
        return;
    }
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            if (firstUse)
                benchmark::DoNotOptimize(BuiltInSchemeTable(BuiltInScheme::Scheme_01_LightestGrey));
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            state.SkipWithError("child failed");
    }
}

// Registered first, so that they run before anything here builds the tables.
static void FirstUseInFreshProcess(benchmark::State& state) { RunChild(state, true); }
BENCHMARK(FirstUseInFreshProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void EmptyFreshProcess(benchmark::State& state) { RunChild(state, false); }
BENCHMARK(EmptyFreshProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();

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

// Every thread copies the same table: the use counts of its records are shared between them.
static void CopyOneTableOnThreads(benchmark::State& state) {
    tablesBuiltHere = true;
    const ThemeProps& table = *BuiltInSchemeTable(BuiltInScheme::Scheme_01_LightestGrey);
    auto active = std::make_unique<ThemeProps>();
    for (auto _ : state) {
        *active = table;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyOneTableOnThreads)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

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
