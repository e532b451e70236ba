// Memory buffers and memory streams against std::vector<uint8_t>: appending, random reads, and
// the cost of writing one byte into a copy.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/memory/buffer.h"
#include "foundation/streams/mem_stream.h"

using WexoUtils::MemStream;
using WexoUtils::Stream;
using WexoUtils::Memory::Buffer;

namespace {

// Both totals are whole multiples of this step: 1 GiB takes 16384 writes and 256 MiB takes 4096.
// The fill loops below write a full chunk each round without trimming the last one, so a total
// that is not a multiple of kStep would run past its end.
constexpr size_t kStep = 64 * 1024;
constexpr size_t kAppendTotal = size_t{1} << 30;
constexpr size_t kReadTotal = size_t{256} << 20;

// The first call fills the chunk and later calls hand out the same memory, so the vector, buffer
// and stream variants all copy from one source.
const std::vector<uint8_t>& Chunk() {
    static const std::vector<uint8_t> chunk(kStep, 0x5A);
    return chunk;
}

// Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. It is the high-water mark of the
// whole process and does not fall when memory is freed, so the figure also covers whatever ran
// earlier in the same process. Run one benchmark at a time to compare peaks.
void ReportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_AppendVector(benchmark::State& state) {
    for (auto _ : state) {
        // The container lives inside the timed loop and nothing is reserved, so each iteration
        // pays for growth from empty, for moving the bytes at each reallocation, and for the
        // release at the end.
        std::vector<uint8_t> bytes;
        for (size_t at = 0; at < kAppendTotal; at += kStep)
            bytes.insert(bytes.end(), Chunk().begin(), Chunk().end());
        benchmark::DoNotOptimize(bytes.data());
        // Capacity rather than size shows what growth over-allocates. A vector that doubles from
        // 64 KiB reaches 1 GiB after 14 doublings, which reads as 1024 here.
        state.counters["capacity_MiB"] = static_cast<double>(bytes.capacity()) / (1 << 20);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAppendTotal));
    ReportPeak(state);
}

// Each write names its own offset, and that offset is where the previous write ended, so the
// buffer grows without gaps. The block count is reported beside the capacity to show how the
// content was split.
void BM_AppendBuffer(benchmark::State& state) {
    for (auto _ : state) {
        Buffer buffer;
        for (size_t at = 0; at < kAppendTotal; at += kStep)
            buffer.Write(Chunk().data(), kStep, nullptr, at, true);
        state.counters["capacity_MiB"] = static_cast<double>(buffer.Capacity()) / (1 << 20);
        state.counters["blocks"] = static_cast<double>(buffer.Impl()->Blocks().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAppendTotal));
    ReportPeak(state);
}

// The stream writes carry no offset: consecutive calls rely on the stream's own position moving on
// by kStep. Reading the size at the end gives the optimizer a result it has to keep.
void BM_AppendMemStream(benchmark::State& state) {
    for (auto _ : state) {
        Stream stream = MemStream::Create(0);
        for (size_t at = 0; at < kAppendTotal; at += kStep) stream.Write(Chunk().data(), kStep);
        benchmark::DoNotOptimize(stream.GetSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAppendTotal));
    ReportPeak(state);
}

// The fixed seed makes the vector and the buffer read the same offsets in the same order. The
// distribution includes its upper bound, so the largest offset is 268435456 - 4096 = 268431360,
// and a 4096-byte read from there ends exactly at the last byte.
std::vector<uint64_t> ReadPositions() {
    std::mt19937_64 random(42);
    std::uniform_int_distribution<uint64_t> pick(0, kReadTotal - 4096);
    std::vector<uint64_t> positions(4096);
    for (auto& position : positions) position = pick(random);
    return positions;
}

void BM_RandomReadVector(benchmark::State& state) {
    std::vector<uint8_t> bytes(kReadTotal, 1);
    // Offsets are drawn before the loop to keep the random generator out of the timing. The loop
    // walks them in order and starts over after 4096 reads.
    const auto positions = ReadPositions();
    uint8_t out[4096];
    size_t i = 0;
    for (auto _ : state) {
        std::memcpy(out, bytes.data() + positions[i++ % positions.size()], sizeof out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sizeof out));
}

void BM_RandomReadBuffer(benchmark::State& state) {
    Buffer buffer;
    // The fill runs before the timed loop, so only the reads are measured. It must cover all of
    // kReadTotal, because the offsets are drawn from that whole range.
    for (size_t at = 0; at < kReadTotal; at += kStep)
        buffer.Write(Chunk().data(), kStep, nullptr, at, true);
    const auto positions = ReadPositions();
    uint8_t out[4096];
    size_t i = 0;
    for (auto _ : state) {
        buffer.Read(out, sizeof out, nullptr, positions[i++ % positions.size()]);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sizeof out));
    state.counters["blocks"] = static_cast<double>(buffer.Impl()->Blocks().size());
}

// The copy-on-write cost must be one block, not the whole buffer.
void BM_CopyThenWriteByteVector(benchmark::State& state) {
    const std::vector<uint8_t> bytes(kReadTotal, 1);
    for (auto _ : state) {
        // Copying the vector duplicates all 256 MiB before the single byte changes, which is the
        // baseline for the buffer variant below.
        std::vector<uint8_t> copy = bytes;
        copy[kReadTotal / 2] = 2;
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_CopyThenWriteByteBuffer(benchmark::State& state) {
    Buffer buffer;
    for (size_t at = 0; at < kReadTotal; at += kStep)
        buffer.Write(Chunk().data(), kStep, nullptr, at, true);
    const uint8_t byte = 2;
    for (auto _ : state) {
        // The original stays alive through the loop, so the write always goes to a copy that still
        // has a counterpart. The byte lands at offset 134217728, the middle of the content, and
        // the copy is dropped at the end of each iteration.
        Buffer copy = buffer;
        copy.Write(&byte, 1, nullptr, kReadTotal / 2, false);
        benchmark::DoNotOptimize(copy.Impl());
    }
}

// Random 16-byte reads and whole writes at three sizes, so growth shows.
constexpr int64_t kMiB = 1 << 20;

// The size must be at least 16, as the subtraction is unsigned and would wrap below that. For 1
// MiB the largest offset is 1048560, whose 16 bytes end exactly at the end of the content.
std::vector<uint64_t> SmallReadPositions(uint64_t size) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<uint64_t> pick(0, size - 16);
    std::vector<uint64_t> positions(65536);
    for (auto& position : positions) position = pick(random);
    return positions;
}

void BM_RandomRead16Vector(benchmark::State& state) {
    const auto size = static_cast<uint64_t>(state.range(0));
    const std::vector<uint8_t> bytes(size, 1);
    const auto positions = SmallReadPositions(size);
    uint8_t out[16];
    size_t i = 0;
    for (auto _ : state) {
        std::memcpy(out, bytes.data() + positions[i++ % positions.size()], sizeof out);
        benchmark::DoNotOptimize(out);
    }
}

void BM_RandomRead16Buffer(benchmark::State& state) {
    const auto size = static_cast<uint64_t>(state.range(0));
    Buffer buffer;
    // The last write is trimmed to what is left: a size of 100000 would give writes of 65536 and
    // 34464 bytes. The registered sizes are multiples of kStep, so 1 MiB is 16 full writes.
    for (uint64_t at = 0; at < size; at += kStep)
        buffer.Write(Chunk().data(), std::min<uint64_t>(kStep, size - at), nullptr, at, true);
    const auto positions = SmallReadPositions(size);
    uint8_t out[16];
    size_t i = 0;
    for (auto _ : state) {
        buffer.Read(out, sizeof out, nullptr, positions[i++ % positions.size()]);
        benchmark::DoNotOptimize(out);
    }
    state.counters["blocks"] = static_cast<double>(buffer.Impl()->Blocks().size());
}

// A fresh container takes the whole content in one write and is let go again.
void BM_WriteVector(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> bytesToWrite(size, 0x3C);
    const uint8_t* source = bytesToWrite.data();
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        // The range has a known length, so the empty vector can allocate once for all of it, and
        // no growth steps are measured here.
        bytes.insert(bytes.end(), source, source + size);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_WriteBuffer(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> bytesToWrite(size, 0x3C);
    const uint8_t* source = bytesToWrite.data();
    for (auto _ : state) {
        // Construction and destruction are both inside the loop, so taking and releasing the
        // storage count towards the time, as they do for the vector.
        Buffer buffer;
        buffer.Write(source, size, nullptr, 0, true);
        benchmark::DoNotOptimize(buffer.Impl());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_RandomRead16Vector)->Arg(kMiB)->Arg(64 * kMiB)->Arg(1024 * kMiB);
BENCHMARK(BM_RandomRead16Buffer)->Arg(kMiB)->Arg(64 * kMiB)->Arg(1024 * kMiB);
BENCHMARK(BM_WriteVector)
    ->Arg(kMiB)
    ->Arg(64 * kMiB)
    ->Arg(1024 * kMiB)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBuffer)
    ->Arg(kMiB)
    ->Arg(64 * kMiB)
    ->Arg(1024 * kMiB)
    ->Unit(benchmark::kMicrosecond);
// Each iteration builds a full GiB, so the count is fixed at three instead of letting the library
// choose one.
BENCHMARK(BM_AppendVector)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendBuffer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendMemStream)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RandomReadVector);
BENCHMARK(BM_RandomReadBuffer);
BENCHMARK(BM_CopyThenWriteByteVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyThenWriteByteBuffer)->Unit(benchmark::kMillisecond);
