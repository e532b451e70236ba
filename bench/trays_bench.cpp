// AddItem on a tray whose package holds 5,000 thumbnails of 50 KB: every change reads the index
// and rewrites the whole package, so the cost grows with the thumbnails, not with the change.
// No peer library keeps tray packages, so nothing is measured beside it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "containers/zip/zip_file.h"
#include "trays/tray.h"

namespace {

constexpr int kThumbnails = 5'000;
constexpr size_t kThumbnailSize = 50 * 1024;

WexoUtils::Guid Web() { return WexoUtils::Guid::Parse(L"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"); }

WexoTray::WTrayItem WebItem(int index, const WexoUtils::Guid& id) {
    const std::wstring name = L"asset" + std::to_wstring(index);
    return WexoTray::WTrayItem(Web(), name.c_str(), id, name.c_str(), 6, nullptr, nullptr, nullptr,
                               false, nullptr, nullptr, {});
}

// The tray, written once per process and removed at its end: the index through SetItems, then
// every thumbnail (random bytes, stored) in one commit.
struct TrayFixture {
    TrayFixture();
    ~TrayFixture() { std::filesystem::remove_all(path); }
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("wexo-trays-bench-" + std::to_string(getpid()));
};

TrayFixture::TrayFixture() {
    std::filesystem::remove_all(path);
    WexoTray::WTray tray(path.wstring().c_str());
    WexoTray::WTrayItems items;
    std::mt19937 random(7);
    for (int i = 0; i < kThumbnails; ++i) {
        WexoUtils::Guid id;
        for (uint8_t& byte : id.Data4) byte = static_cast<uint8_t>(random());
        id.Data1 = static_cast<uint32_t>(i + 1);
        items.push_back(WebItem(i, id));
    }
    tray.SetItems(items);
    ZipFile zip =
        ZipFile::Open((path / "Index.Tray").wstring().c_str(), ZipFile::OpenMode::ReadWrite);
    std::vector<uint8_t> bytes(kThumbnailSize);
    for (const WexoTray::WTrayItem& item : items) {
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        zip.CreateEntry(WexoTray::ThumbnailEntryName(item.ProviderID(), item.ID()), 0, false)
            .Write(bytes.data(), bytes.size());
    }
    zip.Close();
}

void BM_AddItem(benchmark::State& state) {
    static const TrayFixture fixture;
    WexoTray::WTray tray(fixture.path.wstring().c_str());
    int index = kThumbnails;
    for (auto _ : state) {
        if (!tray.AddItem(WebItem(index++, WexoUtils::Guid())))
            state.SkipWithError("AddItem failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddItem)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
