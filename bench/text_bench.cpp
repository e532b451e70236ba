// Line reading (UTF-8 and Windows-1252), UTF-8 conversion and sequential file reading, each against
// the plain way a user would do it without this library.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/streams/file_stream.h"
#include "foundation/text/conversions.h"
#include "foundation/text/text_stream.h"

namespace {

// A file of the given lines repeated up to a size, in a private temporary folder removed at exit.
struct Fixture {
    std::filesystem::path dir;
    std::filesystem::path file;
    // Bytes actually written, which the benchmarks use for their throughput.
    size_t bytes = 0;

    // Writes whole lines in rotation until the size is reached, so the last line is never cut and
    // the file may exceed the size by less than one line. The list needs at least one line that is
    // not empty, or the loop could not advance.
    Fixture(const std::vector<std::string>& lines, size_t size) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wexo-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        file = dir / "lines.txt";
        // Binary mode keeps the line endings as given. The stream closes when the constructor
        // ends, so readers find the complete file.
        std::ofstream out(file, std::ios::binary);
        for (size_t i = 0; bytes < size; ++i) {
            const std::string& line = lines[i % lines.size()];
            out << line;
            bytes += line.size();
        }
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

// 100 MB of mixed UTF-8 lines.
Fixture& Data() {
    // The lines cover LF and CRLF endings, an empty line and UTF-8 sequences of one to four bytes.
    // One literal is split before the letter e because a hex escape would otherwise take it as
    // another digit.
    static Fixture fixture({"plain ASCII line of moderate length, with some words\n",
                            "gr\xC3\xBC\xC3\x9F"
                            "e \xE2\x82\xAC 42 caf\xC3\xA9\r\n",
                            "\n", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text \xF0\x9F\x98\x80\n"},
                           100u * 1024 * 1024);
    return fixture;
}

// 16 MB of short Windows-1252 lines.
Fixture& Data1252() {
    // Bytes 80, 93 and 94 lie in the range where Windows-1252 differs from ISO 8859-1, so treating
    // each byte as its own code point would give wrong text.
    static Fixture fixture({"plain ASCII line of moderate length, with some words\n",
                            "caf\xE9 \x80 42 na\xEFve \x93quoted\x94\r\n", "\n"},
                           16u * 1024 * 1024);
    return fixture;
}

// Opening the file and creating the reader are timed in each iteration, since every pass has to
// start at the beginning. The caller creates the fixture before this runs, so writing the file is
// not timed.
void ReadLines(benchmark::State& state, const Fixture& data, const wchar_t* encoding) {
    int64_t lines = 0;
    for (auto _ : state) {
        WexoUtils::TextStreamReader reader(
            WexoUtils::FileStream::OpenForRead(data.file.wstring().c_str()), encoding);
        WexoPlatform::WexoStringT<wchar_t> line;
        while (reader.ReadLine(line)) ++lines;
    }
    // lines already adds up over all iterations, while data.bytes is the size of one pass and has
    // to be multiplied.
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(static_cast<int64_t>(data.bytes * state.iterations()));
}

// The anchor: getline, then one converter kept open for the whole file.
void GetlineIconv(benchmark::State& state, const Fixture& data, const char* encoding) {
    int64_t lines = 0;
    iconv_t cd = iconv_open("WCHAR_T", encoding);
    std::vector<wchar_t> wide;
    for (auto _ : state) {
        std::ifstream in(data.file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            // getline removes only the line feed, so the carriage return of a CRLF line is dropped
            // here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // One wide character per input byte is enough, because no character in these encodings
            // takes fewer bytes than the wide characters it produces. The extra one keeps the
            // buffer from being empty for an empty line.
            wide.resize(line.size() + 1);
            // iconv advances both pointers and lowers both counts, so all four are set again for
            // each line.
            char* src = line.data();
            size_t srcLeft = line.size();
            char* dst = reinterpret_cast<char*>(wide.data());
            size_t dstLeft = wide.size() * sizeof(wchar_t);
            iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            benchmark::DoNotOptimize(wide.data());
            ++lines;
        }
    }
    iconv_close(cd);
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(static_cast<int64_t>(data.bytes * state.iterations()));
}

void BM_ReadLine_TextStreamReader(benchmark::State& state) { ReadLines(state, Data(), L"UTF-8"); }
BENCHMARK(BM_ReadLine_TextStreamReader)->Unit(benchmark::kMillisecond);

void BM_ReadLine_GetlineIconv(benchmark::State& state) { GetlineIconv(state, Data(), "UTF-8"); }
BENCHMARK(BM_ReadLine_GetlineIconv)->Unit(benchmark::kMillisecond);

void BM_ReadLine1252_TextStreamReader(benchmark::State& state) {
    ReadLines(state, Data1252(), L"Windows-1252");
}
BENCHMARK(BM_ReadLine1252_TextStreamReader)->Unit(benchmark::kMillisecond);

void BM_ReadLine1252_GetlineIconv(benchmark::State& state) {
    // CP1252 is iconv's name for the encoding that the reader benchmark calls Windows-1252.
    GetlineIconv(state, Data1252(), "CP1252");
}
BENCHMARK(BM_ReadLine1252_GetlineIconv)->Unit(benchmark::kMillisecond);

// Adds whole phrases and does not trim, so the text never ends inside a multi-byte character and
// may be slightly longer than asked.
std::string MixedUtf8(size_t size) {
    std::string text;
    while (text.size() < size)
        text +=
            "ASCII words and gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC \xF0\x9F\x98\x80 ";
    return text;
}

// The text is about 1 MiB and is passed without a length, so its end is found by the terminator;
// it contains no zero characters.
void BM_Utf8ToWide(benchmark::State& state) {
    const std::string text = MixedUtf8(1 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(WexoUtils::String::Utf8ToWide(text.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_Utf8ToWide);

// ASCII text to wide at three sizes, beside one iconv converter kept open.
void BM_Utf8ToWideAscii(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    for (auto _ : state) benchmark::DoNotOptimize(WexoUtils::String::Utf8ToWide(text.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_Utf8ToWideAscii)->Arg(1000)->Arg(100000)->Arg(10000000);

void BM_Utf8ToWideAscii_Iconv(benchmark::State& state) {
    std::string text(static_cast<size_t>(state.range(0)), 'a');
    iconv_t cd = iconv_open("WCHAR_T", "UTF-8");
    for (auto _ : state) {
        // Allocated inside the loop so that the baseline also pays for a new result string each
        // time. ASCII gives one wide character per byte, so the size is exact.
        std::wstring wide(text.size(), L'\0');
        char* src = text.data();
        size_t srcLeft = text.size();
        char* dst = reinterpret_cast<char*>(wide.data());
        size_t dstLeft = wide.size() * sizeof(wchar_t);
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(wide.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_Utf8ToWideAscii_Iconv)->Arg(1000)->Arg(100000)->Arg(10000000);

// The wide input is made once, outside the loop. Throughput counts UTF-8 bytes, not wide ones,
// which keeps it comparable with BM_Utf8ToWide.
void BM_WideToUtf8(benchmark::State& state) {
    const std::string text = MixedUtf8(1 << 20);
    const auto wide = WexoUtils::String::Utf8ToWide(text.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(WexoUtils::String::WideToMultiByte(wide.GetString(), 65001));
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_WideToUtf8);

// Shared by both sequential readers so that they ask for equal amounts: 100 MiB in 64 KiB blocks
// is about 1,600 reads.
constexpr size_t kBlock = 64 * 1024;

void BM_SequentialRead_FileStream(benchmark::State& state) {
    const auto& data = Data();
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        WexoUtils::Stream s = WexoUtils::FileStream::OpenForRead(data.file.wstring().c_str());
        uint64_t read = 0;
        // The end of the file is a successful read of zero bytes, so both the result and the count
        // are tested; a failed read ends the loop as well.
        while (s.Read(block.data(), block.size(), read) && read > 0)
            benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(data.bytes * state.iterations()));
}
BENCHMARK(BM_SequentialRead_FileStream)->Unit(benchmark::kMillisecond);

// The baseline makes the system calls directly. read returns 0 at the end and -1 on an error, and
// either one stops the loop.
void BM_SequentialRead_Read2(benchmark::State& state) {
    const auto& data = Data();
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        const int fd = ::open(data.file.c_str(), O_RDONLY | O_CLOEXEC);
        while (::read(fd, block.data(), block.size()) > 0) benchmark::DoNotOptimize(block.data());
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(data.bytes * state.iterations()));
}
BENCHMARK(BM_SequentialRead_Read2)->Unit(benchmark::kMillisecond);

}  // namespace
