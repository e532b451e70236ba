// Opening a container and reading 1,000 of its parts, half of them through links to entries of
// the same container, against opening the file with libzip and reading the same entries by name.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "containers/native/zip_container.h"

namespace {

// Times opening an archive and reading 1,000 parts from it, once through the container library and
// once through libzip. Both benchmarks use the one file that ContainerPath writes on its first
// call, before their timed loops. EntryName and LinkName produce the names for writing as well as
// for reading, so the two sides agree only as long as both go through them. Each timed round opens
// the archive, reads all names to their end and closes it again.
constexpr int kEntries = 500;  // and as many links

// The number is padded to four digits: 7 gives content/part0007.xml. That is 20 characters, so 40
// leave ample room for the terminator.
std::wstring EntryName(int i) {
    wchar_t name[40];
    std::swprintf(name, 40, L"content/part%04d.xml", i);
    return name;
}

std::wstring LinkName(int i) {
    wchar_t name[40];
    std::swprintf(name, 40, L"content/link%04d.xml", i);
    return name;
}

// A part of about 2 KiB that deflates as real XML would, not to nothing.
std::string PartText(int i) {
    std::string text = "<?xml version=\"1.0\"?><part id=\"" + std::to_string(i) + "\">";
    for (int row = 0; text.size() < 2000; ++row) {
        // The remainders vary the digits from row to row while staying the same in every run. For
        // part 5, row 1 has n = 7919 % 1000 + 5 = 924 and the value 1 * 5 % 977 = 5.
        text += "<row n=\"" + std::to_string(row * 7919 % 1000 + i) + "\">value " +
                std::to_string(row * i % 977) + "</row>";
    }
    return text + "</part>";
}

// The container, written once per process by the library itself.
const std::string& ContainerPath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("wexo-container-bench-" + std::to_string(getpid()) + ".zip"))
                                     .string();
        const std::wstring wide(file.begin(), file.end());
        ZipContainer container = ZipContainer::Open(wide.c_str(), ZipFile::OpenMode::ReadWrite,
                                                    L"application/x-bench", {});
        ZipContainerImpl& engine = *container.GetEngine();
        for (int i = 0; i < kEntries; ++i) {
            const std::string text = PartText(i);
            WexoUtils::Stream part =
                engine.OpenPartForWriting(EntryName(i).c_str(), false, false, nullptr);
            // A part that can't be written ends the program, so no figures come from an incomplete
            // file.
            if (!part || !part.Write(text.data(), text.size())) std::abort();
            const std::wstring reference = L"self:///" + EntryName(i);
            engine.SetLink(LinkName(i).c_str(), reference.c_str());
        }
        // Closing comes before the path is returned, so the benchmarks open a file that the writer
        // has finished with.
        if (!container.Close()) std::abort();
        std::atexit([] { std::remove(ContainerPath().c_str()); });
        return file;
    }();
    return path;
}

void BM_OpenAndRead_Container(benchmark::State& state) {
    const std::string& path = ContainerPath();
    const std::wstring wide(path.begin(), path.end());
    std::vector<std::wstring> names;
    // Each link follows its own entry in the list, so the same content is asked for twice in a
    // row.
    for (int i = 0; i < kEntries; ++i) {
        names.push_back(EntryName(i));
        names.push_back(LinkName(i));
    }
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        ZipContainer container =
            ZipContainer::Open(wide.c_str(), ZipFile::OpenMode::ReadOnly, nullptr, {});
        if (!container) state.SkipWithError("open failed");
        uint64_t total = 0;
        for (const std::wstring& name : names) {
            WexoUtils::Stream part = container.OpenFile(name.c_str(), false);
            // The starting 1 only lets the first read happen and is not counted: total grows after
            // a read has replaced got. A read of 0 bytes ends the part.
            for (uint64_t got = 1; part && got > 0; total += got) {
                if (!part.Read(buffer.data(), buffer.size(), got)) {
                    state.SkipWithError("read failed");
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(total);
        container.Close();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kEntries);
}
BENCHMARK(BM_OpenAndRead_Container)->Unit(benchmark::kMillisecond);

// libzip knows no links: the link parts are their target entries read a second time.
void BM_OpenAndRead_Libzip(benchmark::State& state) {
    const std::string& path = ContainerPath();
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) {
        const std::wstring name = EntryName(i);
        // The narrowing goes character by character, which works because the names are plain
        // ASCII.
        names.emplace_back(name.begin(), name.end());
        names.emplace_back(name.begin(), name.end());
    }
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (archive == nullptr) {
            state.SkipWithError("zip_open failed");
            break;
        }
        uint64_t total = 0;
        for (const std::string& name : names) {
            zip_file_t* entry = zip_fopen(archive, name.c_str(), 0);
            if (entry == nullptr) {
                state.SkipWithError("zip_fopen failed");
                break;
            }
            // zip_fread returns 0 at the end of the entry and -1 on failure. Both end the loop, so
            // the cast never sees a negative count.
            for (zip_int64_t got; (got = zip_fread(entry, buffer.data(), buffer.size())) > 0;) {
                total += static_cast<uint64_t>(got);
            }
            zip_fclose(entry);
        }
        benchmark::DoNotOptimize(total);
        // Nothing was changed, so the archive is dropped without the write step that zip_close may
        // take.
        zip_discard(archive);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kEntries);
}
BENCHMARK(BM_OpenAndRead_Libzip)->Unit(benchmark::kMillisecond);

}  // namespace
