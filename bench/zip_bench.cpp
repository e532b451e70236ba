// The zip engine against libzip (and raw zlib): opening and listing 100,000 entries (time and
// the heap the list holds), inflating a large entry in 64 KiB reads, creating 100,000 small
// entries, adding one entry to a large archive and committing (against copying the file), and
// random 4 KiB reads through the seekable reader.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "containers/zip/zip_archive.h"
#include "containers/zip/zip_file.h"
#include "foundation/streams/file_stream.h"

namespace {

// 100,000 entries are more than the 65,535 that the plain zip end record can count, so listing
// this archive also exercises Zip64.
constexpr int kEntries = 100'000;

// The archive for listing, written once per process by libzip so that our reader lists what
// another writer made: small stored entries.
const std::string& ArchivePath() {
    // The lambda runs once, on the first call. Both listing benchmarks fetch the path before their
    // timed loop, so building the archive is not measured.
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("wexo-zip-bench-" + std::to_string(getpid()) + ".zip"))
                                     .string();
        int error = 0;
        zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // libzip reads this array when zip_close writes the archive, not when the source is made,
        // so it must outlive the loop. The 0 passed as the last argument of zip_source_buffer
        // keeps libzip from freeing it. Without the terminator each entry holds 10 bytes.
        static const char data[] = "entry data";
        for (int i = 0; i < kEntries; ++i) {
            char name[40];
            // Entry 1234 becomes folder234/entry001234.txt: 500 folders of 200 entries each, with
            // no name used twice.
            std::snprintf(name, sizeof name, "folder%03d/entry%06d.txt", i % 500, i);
            zip_source_t* source = zip_source_buffer(archive, data, sizeof data - 1, 0);
            const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        // The entries are written here rather than in the loop, so an error in writing the file
        // shows up at this call.
        if (zip_close(archive) != 0) std::abort();
        std::atexit([] { std::remove(ArchivePath().c_str()); });
        return file;
    }();
    return path;
}

// glibc's count of the bytes in use in its malloc arenas. Callers subtract two readings, so that
// memory allocated earlier cancels out.
size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_OpenAndList_Wexo(benchmark::State& state) {
    const std::string& path = ArchivePath();
    const std::wstring wide(path.begin(), path.end());
    size_t held = 0;
    for (auto _ : state) {
        // Read before the archive is constructed, so the difference covers the stream and the
        // archive object as well as the list.
        const size_t before = HeapInUse();
        ZipArchive archive(WexoUtils::FileStream::OpenForRead(wide.c_str()), true);
        if (!archive.ReadCentralDirectory()) state.SkipWithError("read failed");
        // Summing the sizes makes the loop visit each entry, and DoNotOptimize keeps the compiler
        // from dropping the sum. With 10 bytes per entry it comes to 1,000,000.
        uint64_t total = 0;
        for (const ZipEntry& entry : archive.Entries()) total += entry.uncompressedSize;
        benchmark::DoNotOptimize(total);
        // Must be read while the archive is still alive, since its destructor runs at the end of
        // the loop body. Each pass overwrites the value, so the counter shows the last one.
        held = HeapInUse() - before;
    }
    state.counters["heap_MiB"] = static_cast<double>(held) / (1 << 20);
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
            // The same sum as in the other listing benchmark, with one index lookup per entry; an
            // entry whose lookup fails adds nothing.
            if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0) total += stat.size;
        }
        benchmark::DoNotOptimize(total);
        held = HeapInUse() - before;
        // Frees the archive without writing anything back. It comes after the heap reading, which
        // would otherwise miss what libzip holds.
        zip_discard(archive);
    }
    state.counters["heap_MiB"] = static_cast<double>(held) / (1 << 20);
}
BENCHMARK(BM_OpenAndList_Libzip)->Unit(benchmark::kMillisecond);

// 64 MiB, or 67,108,864 bytes. The inflate benchmarks compare their totals with it, so LargeData
// must have exactly this length.
constexpr size_t kLargeSize = size_t{64} << 20;
constexpr size_t kReadStep = 64 * 1024;

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("wexo-zip-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// Each byte becomes one wide character, which is right for ASCII paths but not for multi-byte
// characters.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Text-like data that deflates to about a third.
const std::string& LargeData() {
    static const std::string data = [] {
        std::string text;
        // The fixed seed yields the same text in each run, so results of different runs can be
        // compared.
        std::mt19937 random(7);
        while (text.size() < kLargeSize) text += "token" + std::to_string(random() % 20000) + ' ';
        // The last token can run up to 10 characters past the limit; the cut brings the text back
        // to the exact size.
        text.resize(kLargeSize);
        return text;
    }();
    return data;
}

// An archive with one large deflated entry "large.txt", written once per process.
const std::string& LargeArchive() {
    static const std::string path = [] {
        const std::string file = TempPath("large.zip");
        ZipFile zip = ZipFile::Open(Wide(file).c_str(), ZipFile::OpenMode::ReadWrite);
        {
            // The inner block destroys the writer before Close is called on the archive.
            WexoUtils::Stream writer = zip.CreateEntry(L"large.txt", 3, false);
            writer.Write(LargeData().data(), LargeData().size());
        }
        zip.Close();
        std::atexit([] { std::remove(LargeArchive().c_str()); });
        return file;
    }();
    return path;
}

void BM_InflateLargeEntry_Wexo(benchmark::State& state) {
    const std::wstring path = Wide(LargeArchive());
    std::vector<char> buffer(kReadStep);
    for (auto _ : state) {
        // Opening the archive and finding the entry are part of the measured time, as they are in
        // the libzip benchmark.
        ZipFile zip = ZipFile::Open(path.c_str(), ZipFile::OpenMode::ReadOnly);
        WexoUtils::Stream reader = zip.OpenEntry(L"large.txt", false);
        uint64_t total = 0;
        // Starting got at 1 lets the loop begin; a read that delivers 0 bytes marks the end of the
        // entry.
        for (uint64_t got = 1; got > 0;) {
            if (!reader.Read(buffer.data(), buffer.size(), got)) state.SkipWithError("read failed");
            total += got;
        }
        if (total != kLargeSize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kLargeSize));
}
BENCHMARK(BM_InflateLargeEntry_Wexo)->Unit(benchmark::kMillisecond);

// zlib alone: the entry's compressed bytes read from the file and inflated in 64 KiB steps, and
// the output's CRC-32 checked against the directory's, as our reader and libzip's do.
void BM_InflateLargeEntry_RawZlib(benchmark::State& state) {
    // The directory and the local header are read once, ahead of the timed loop, so what is timed
    // is opening the file, reading, inflating and the checksum.
    ZipArchive archive(WexoUtils::FileStream::OpenForRead(Wide(LargeArchive()).c_str()), true);
    archive.ReadCentralDirectory();
    const ZipEntry entry = archive.Entries()[0];
    uint64_t dataStart = 0;
    {
        // The data follows the local header's name and extra field.
        uint8_t header[30];
        FILE* in = std::fopen(LargeArchive().c_str(), "rb");
        std::fseek(in, static_cast<long>(entry.localHeaderOffset), SEEK_SET);
        if (std::fread(header, 1, sizeof header, in) != sizeof header) std::abort();
        std::fclose(in);
        // Bytes 26-27 and 28-29 hold the lengths of the name and the extra field, low byte first.
        // For a header at offset 0 with the 9-byte name large.txt and no extra field, the data
        // starts at 30 + 9 = 39. The lengths come from the local header because its extra field
        // may differ from the directory's.
        dataStart = entry.localHeaderOffset + sizeof header + (header[26] | header[27] << 8) +
                    (header[28] | header[29] << 8);
    }
    std::vector<uint8_t> input(kReadStep), output(kReadStep);
    for (auto _ : state) {
        FILE* in = std::fopen(LargeArchive().c_str(), "rb");
        std::fseek(in, static_cast<long>(dataStart), SEEK_SET);
        z_stream z{};
        // Negative window bits select raw deflate, which is how zip stores it. There is no zlib
        // header or trailer, so inflate checks no checksum itself and the loop has to keep the
        // CRC.
        inflateInit2(&z, -MAX_WBITS);
        uint64_t left = entry.compressedSize, total = 0;
        uLong crc = crc32_z(0, nullptr, 0);
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            // Input is refilled only once it is used up, because one input block can fill the
            // output buffer several times. Capping the read at left keeps bytes after the entry
            // out of the stream.
            if (z.avail_in == 0) {
                z.avail_in =
                    uInt(std::fread(input.data(), 1, std::min<uint64_t>(left, kReadStep), in));
                left -= z.avail_in;
                z.next_in = input.data();
            }
            z.next_out = output.data();
            z.avail_out = uInt(output.size());
            result = inflate(&z, Z_SYNC_FLUSH);
            // A stream that ends too early also leaves the loop here: with no input left inflate
            // makes no progress and returns Z_BUF_ERROR, which is negative.
            if (result < 0) break;
            // The part of the buffer that was filled in this step: with avail_out at 1,000, that
            // is 65,536 - 1,000 = 64,536 bytes.
            crc = crc32_z(crc, output.data(), output.size() - z.avail_out);
            total += output.size() - z.avail_out;
        }
        inflateEnd(&z);
        std::fclose(in);
        if (total != kLargeSize) state.SkipWithError("short inflate");
        if (crc != entry.crc32) state.SkipWithError("CRC mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kLargeSize));
}
BENCHMARK(BM_InflateLargeEntry_RawZlib)->Unit(benchmark::kMillisecond);

void BM_InflateLargeEntry_Libzip(benchmark::State& state) {
    std::vector<char> buffer(kReadStep);
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(LargeArchive().c_str(), ZIP_RDONLY, &error);
        zip_file_t* entry = zip_fopen(archive, "large.txt", 0);
        uint64_t total = 0;
        // zip_fread returns 0 at the end and -1 on an error. Both end the loop, and the size check
        // below reports missing bytes.
        for (zip_int64_t got; (got = zip_fread(entry, buffer.data(), buffer.size())) > 0;)
            total += static_cast<uint64_t>(got);
        zip_fclose(entry);
        zip_discard(archive);
        if (total != kLargeSize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kLargeSize));
}
BENCHMARK(BM_InflateLargeEntry_Libzip)->Unit(benchmark::kMillisecond);

// Creating entries; the argument is their number, so the times show how it grows.
void BM_CreateSmallEntries_Wexo(benchmark::State& state) {
    const std::string path = TempPath("create.zip");
    for (auto _ : state) {
        // Without the removal, ReadWrite would open the archive of the previous pass and add to
        // it, as BM_AddOneEntryAndCommit_Wexo does on purpose.
        std::remove(path.c_str());
        ZipFile zip = ZipFile::Open(Wide(path).c_str(), ZipFile::OpenMode::ReadWrite);
        for (int64_t i = 0; i < state.range(0); ++i) {
            WexoUtils::Stream writer = zip.CreateEntry(std::to_wstring(i).c_str(), 3, false);
            writer.Write("small entry data", 16);
        }
        if (!zip.Close()) state.SkipWithError("close failed");
    }
    std::remove(path.c_str());
    // Complexity() fits a growth curve to the times for 1,000, 10,000 and 100,000 entries, using
    // this number as N.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateSmallEntries_Wexo)
    ->RangeMultiplier(10)
    ->Range(1000, 100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_CreateSmallEntries_Libzip(benchmark::State& state) {
    const std::string path = TempPath("create-libzip.zip");
    for (auto _ : state) {
        std::remove(path.c_str());
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int64_t i = 0; i < state.range(0); ++i) {
            // The literal has static storage, so it is still there when zip_close reads the
            // sources.
            zip_source_t* source = zip_source_buffer(archive, "small entry data", 16, 0);
            zip_file_add(archive, std::to_string(i).c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        if (zip_close(archive) != 0) state.SkipWithError("zip_close failed");
    }
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateSmallEntries_Libzip)
    ->RangeMultiplier(10)
    ->Range(1000, 100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_AddOneEntryAndCommit_Wexo(benchmark::State& state) {
    const std::string path = TempPath("add.zip");
    for (auto _ : state) {
        // Each pass needs a fresh copy, or the archive would already contain added.txt. The
        // copying is kept out of the time because it is what the next benchmark measures.
        state.PauseTiming();
        std::filesystem::copy_file(LargeArchive(), path,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        ZipFile zip = ZipFile::Open(Wide(path).c_str(), ZipFile::OpenMode::ReadWrite);
        {
            WexoUtils::Stream writer = zip.CreateEntry(L"added.txt", 3, false);
            writer.Write("one more entry", 14);
        }
        if (!zip.Close()) state.SkipWithError("commit failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_AddOneEntryAndCommit_Wexo)->Unit(benchmark::kMillisecond);

void BM_AddOneEntryAndCommit_CopyFile(benchmark::State& state) {
    const std::string path = TempPath("copy.zip");
    for (auto _ : state) {
        // The yardstick for the commit above: a commit that rewrote the whole archive would have
        // to move at least this much data.
        std::filesystem::copy_file(LargeArchive(), path,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_AddOneEntryAndCommit_CopyFile)->Unit(benchmark::kMillisecond);

void BM_RandomReads4K_Seekable(benchmark::State& state) {
    // Opened once outside the loop, so that the time covers just the seeks and reads.
    ZipFile zip = ZipFile::Open(Wide(LargeArchive()).c_str(), ZipFile::OpenMode::ReadOnly);
    WexoUtils::Stream reader = zip.OpenEntry(L"large.txt", true);
    std::mt19937_64 random(11);
    char buffer[4096];
    // Reading through once fills the cache; the reads measured are served from it.
    for (uint64_t got = 1; got > 0;) reader.Read(buffer, sizeof buffer, got);
    for (auto _ : state) {
        // Offsets run from 0 to 67,104,767, so at least 4,096 bytes follow each of them and no
        // read meets the end of the entry.
        reader.Seek(static_cast<int64_t>(random() % (kLargeSize - sizeof buffer)), STREAM_SEEK_SET);
        uint64_t got = 0;
        reader.Read(buffer, sizeof buffer, got);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(sizeof buffer));
}
BENCHMARK(BM_RandomReads4K_Seekable);

}  // namespace
