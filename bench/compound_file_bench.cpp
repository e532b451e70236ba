// The compound-file reader against libgsf: sequential and random 4 KiB reads of a 200 MB
// stream in a version 3 file (512-byte sectors), written once per process by the test builder.
#include <benchmark/benchmark.h>
#include <gsf/gsf.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/win/storage.h"
#include "tests/compound_file_fixture.h"

namespace {

// Times a compound-file reader and libgsf on the same file: one large stream read front to back,
// blocks read at random offsets, and the open alone. FilePath writes the file on its first call
// and returns the same path afterwards, so that first call has to come before a timed loop.
// OpenWexo hands out a stream that its caller releases, while GsfStream drops its references
// itself. A benchmark whose open fails is skipped with an error.
constexpr size_t kStreamSize = 200u << 20;
// The stream holds 209,715,200 / 4,096 = 51,200 whole blocks, so a sequential pass meets no short
// block at its end.
constexpr size_t kBlock = 4096;
constexpr int kRandomReads = 10'000;

const std::string& FilePath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("wexo-cfb-bench-" + std::to_string(getpid()) + ".cfb"))
                                     .string();
        namespace Cfb = WexoTest::CompoundFileFixture;
        Cfb::Bytes data(kStreamSize);
        // i * 131 repeats every 256 bytes, and i >> 12 adds one more for each 4 KiB block, so
        // neighbouring blocks differ: byte 0 is 0 and byte 4,096 is 1.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
        Cfb::Spec spec;
        // Moving hands the 200 MB buffer over instead of copying it.
        spec.streams.push_back({u"PvxContainerStream", std::move(data)});
        const Cfb::Bytes bytes = Cfb::Build(spec).bytes;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone gets its path.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::atexit([] { std::remove(FilePath().c_str()); });
        return file;
    }();
    return path;
}

// The fixed seed gives both readers the same offsets. The upper bound leaves room for a whole
// block after each offset; the offsets are not aligned to blocks or sectors.
std::vector<uint64_t> RandomOffsets() {
    std::mt19937_64 random(42);
    std::uniform_int_distribution<uint64_t> offset(0, kStreamSize - kBlock);
    std::vector<uint64_t> offsets(kRandomReads);
    for (uint64_t& at : offsets) at = offset(random);
    return offsets;
}

// Gives the caller a reference to release, or null if the storage did not open. The storage is
// released here, so the stream has to work without it.
IStream* OpenWexo() {
    const std::wstring wide(FilePath().begin(), FilePath().end());
    IStorage* storage = nullptr;
    const DWORD mode = STGM_READ | STGM_SHARE_DENY_WRITE;
    if (FAILED(StgOpenStorage(wide.c_str(), nullptr, mode, nullptr, 0, &storage))) return nullptr;
    IStream* stream = nullptr;
    storage->OpenStream(L"PvxContainerStream", nullptr, mode, 0, &stream);
    storage->Release();
    return stream;
}

// The stream of a libgsf open, with what keeps it alive.
struct GsfStream {
    GsfStream() {
        GError* error = nullptr;
        GsfInput* file = gsf_input_stdio_new(FilePath().c_str(), &error);
        // Both members are null by now through their initialisers, so the destructor has nothing
        // to drop after an early return.
        if (file == nullptr) return;
        infile = gsf_infile_msole_new(file, &error);
        // The infile keeps what it needs of the input, so the local reference goes at once,
        // whether or not the infile was made.
        g_object_unref(file);
        if (infile != nullptr) stream = gsf_infile_child_by_name(infile, "PvxContainerStream");
    }
    ~GsfStream() {
        if (stream != nullptr) g_object_unref(stream);
        if (infile != nullptr) g_object_unref(infile);
    }
    GsfInfile* infile = nullptr;
    GsfInput* stream = nullptr;
};

void BM_SequentialRead_Wexo(benchmark::State& state) {
    IStream* stream = OpenWexo();
    if (stream == nullptr) return state.SkipWithError("open failed");
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        // Without the rewind, each pass after the first would start at the end and read nothing.
        stream->Seek(MakeLargeInteger(0), STREAM_SEEK_SET, nullptr);
        // got starts at 1 only to enter the loop; the read that returns 0 bytes at the end of the
        // stream stops it.
        for (ULONG got = 1; got > 0;) stream->Read(block.data(), kBlock, &got);
        benchmark::DoNotOptimize(block.data());
    }
    stream->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kStreamSize));
}

void BM_SequentialRead_Gsf(benchmark::State& state) {
    GsfStream gsf;
    if (gsf.stream == nullptr) return state.SkipWithError("open failed");
    std::vector<guint8> block(kBlock);
    for (auto _ : state) {
        gsf_input_seek(gsf.stream, 0, G_SEEK_SET);
        while (gsf_input_remaining(gsf.stream) > 0) {
            // gsf_input_read fails when asked for more than remains, so the request is cut to the
            // remainder.
            const size_t n =
                std::min<size_t>(kBlock, static_cast<size_t>(gsf_input_remaining(gsf.stream)));
            gsf_input_read(gsf.stream, n, block.data());
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kStreamSize));
}

void BM_RandomRead_Wexo(benchmark::State& state) {
    IStream* stream = OpenWexo();
    if (stream == nullptr) return state.SkipWithError("open failed");
    const std::vector<uint64_t> offsets = RandomOffsets();
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        for (uint64_t at : offsets) {
            ULONG got = 0;
            stream->Seek(MakeLargeInteger(static_cast<LONGLONG>(at)), STREAM_SEEK_SET, nullptr);
            stream->Read(block.data(), kBlock, &got);
        }
        benchmark::DoNotOptimize(block.data());
    }
    stream->Release();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRandomReads);
}

void BM_RandomRead_Gsf(benchmark::State& state) {
    GsfStream gsf;
    if (gsf.stream == nullptr) return state.SkipWithError("open failed");
    const std::vector<uint64_t> offsets = RandomOffsets();
    std::vector<guint8> block(kBlock);
    for (auto _ : state) {
        for (uint64_t at : offsets) {
            gsf_input_seek(gsf.stream, gsf_off_t(at), G_SEEK_SET);
            gsf_input_read(gsf.stream, kBlock, block.data());
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRandomReads);
}

// The open alone: header, tables, directory and the stream's sector list.
void BM_Open_Wexo(benchmark::State& state) {
    // Has the file written before timing starts; otherwise the first open would include building
    // it.
    FilePath();
    for (auto _ : state) {
        IStream* stream = OpenWexo();
        if (stream == nullptr) return state.SkipWithError("open failed");
        stream->Release();
    }
}

void BM_Open_Gsf(benchmark::State& state) {
    FilePath();
    for (auto _ : state) {
        GsfStream gsf;
        if (gsf.stream == nullptr) return state.SkipWithError("open failed");
    }
}

}  // namespace

// Benchmarks run in the order they are registered, which puts the two readers side by side in the
// results.
BENCHMARK(BM_SequentialRead_Wexo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead_Gsf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomRead_Wexo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomRead_Gsf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Wexo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Gsf)->Unit(benchmark::kMillisecond);
