// Opening and listing a zip archive of 100,000 entries against libzip (zip_open and
// zip_stat_index): time, and the heap held by the open archive's entry list.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "containers/zip/zip_archive.h"
#include "foundation/streams/file_stream.h"

namespace {

constexpr int kEntries = 100'000;

// The archive, written once per process by the engine itself: small stored entries.
const std::string& ArchivePath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("wexo-zip-bench-" + std::to_string(getpid()) + ".zip"))
                                     .string();
        const std::wstring wide(file.begin(), file.end());
        ZipArchive archive(WexoUtils::FileStream::Open(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                       0, CREATE_ALWAYS, 0),
                           false);
        const char data[] = "entry data";
        for (int i = 0; i < kEntries; ++i) {
            ZipEntry entry;
            wchar_t name[40];
            std::swprintf(name, 40, L"folder%03d/entry%06d.txt", i % 500, i);
            entry.name = name;
            entry.versionNeeded = 20;
            entry.compressedSize = entry.uncompressedSize = sizeof data - 1;
            entry.localHeaderOffset = archive.dataEnd;
            ZipArchive::WriteLocalHeader(entry, archive.stream, false);
            archive.stream.Write(data, sizeof data - 1);
            archive.dataEnd = archive.stream.GetPosition();
            archive.AddEntry(entry);
        }
        archive.WriteCentralDirectory();
        std::atexit([] { std::remove(ArchivePath().c_str()); });
        return file;
    }();
    return path;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_OpenAndList_Wexo(benchmark::State& state) {
    const std::string& path = ArchivePath();
    const std::wstring wide(path.begin(), path.end());
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        ZipArchive archive(WexoUtils::FileStream::OpenForRead(wide.c_str()), true);
        if (!archive.ReadCentralDirectory()) state.SkipWithError("read failed");
        uint64_t total = 0;
        for (const ZipEntry& entry : archive.Entries()) total += entry.uncompressedSize;
        benchmark::DoNotOptimize(total);
        held = HeapInUse() - before;
    }
    state.counters["heap_MiB"] = double(held) / (1 << 20);
}
BENCHMARK(BM_OpenAndList_Wexo)->Unit(benchmark::kMillisecond);

void BM_OpenAndList_Libzip(benchmark::State& state) {
    const std::string& path = ArchivePath();
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (archive == nullptr) {
            state.SkipWithError("zip_open failed");
            break;
        }
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        uint64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0) total += stat.size;
        }
        benchmark::DoNotOptimize(total);
        held = HeapInUse() - before;
        zip_discard(archive);
    }
    state.counters["heap_MiB"] = double(held) / (1 << 20);
}
BENCHMARK(BM_OpenAndList_Libzip)->Unit(benchmark::kMillisecond);

}  // namespace
