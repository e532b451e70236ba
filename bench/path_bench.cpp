// Path work that grows with the length of the path: relative paths between long paths and
// folder creation refusing or walking long paths. Each should grow linearly with the length.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/io/directory.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"

namespace {

// "/r/a/a/.../a" of about `length` characters.
std::wstring DeepPath(size_t length) {
    std::wstring path = L"/r";
    while (path.size() < length) path += L"/a";
    return path;
}

void BM_GetRelativePath(benchmark::State& state) {
    const auto length = static_cast<size_t>(state.range(0));
    const std::wstring base = DeepPath(length) + L"/x", path = DeepPath(length) + L"/y";
    for (auto _ : state)
        benchmark::DoNotOptimize(SystemIO::Path::GetRelativePath(base.c_str(), path.c_str()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetRelativePath)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

// A path far beyond what the system takes is refused before any work.
void BM_CreateRefusesHugePath(benchmark::State& state) {
    const std::wstring path = DeepPath(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        bool created = false;
        benchmark::DoNotOptimize(SystemIO::Directory::Create(path.c_str(), &created));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateRefusesHugePath)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

// Wide paths to the bytes the system takes: a plain ASCII path, and one with a non-ASCII
// component every few characters.
void BM_NativeToUtf8(benchmark::State& state) {
    const std::wstring ascii = DeepPath(static_cast<size_t>(state.range(0)));
    std::wstring mixed = ascii;
    for (size_t at = 2; at < mixed.size(); at += 16) mixed[at] = L'\u00e9';
    const std::wstring& path = state.range(1) ? mixed : ascii;
    for (auto _ : state) benchmark::DoNotOptimize(SystemIO::Native::ToUtf8(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * path.size()));
}
BENCHMARK(BM_NativeToUtf8)->ArgsProduct({{64, 4096}, {0, 1}});

// Creating a deep chain of folders in a private temporary folder, removed after each round.
void BM_CreateDeepFolders(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "wexo-bench-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    std::wstring path = dir.wstring();
    for (int64_t i = 0; i < state.range(0); ++i) path += L"/d";
    for (auto _ : state) {
        bool created = false;
        benchmark::DoNotOptimize(SystemIO::Directory::Create(path.c_str(), &created));
        state.PauseTiming();
        std::filesystem::remove_all(dir / "d");
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CreateDeepFolders)->Arg(64)->Arg(512)->Arg(1500);

}  // namespace
