// Listing a folder of 10,000 items and filtering it by name: the OneDrive provider (request
// layer, JSON reader, reply mapping, storage objects) against the same GET with libcurl's easy
// interface and the same mapping done with nlohmann-json, both on the in-process fake service.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloud/onedrive/onedrive_provider.h"
#include "tests/fake_cloud_service.h"

namespace {

using namespace SkyDriveStorageProvider;
using WexoTest::FakeCloudService;

constexpr int kItems = 10000;
// The upper-case spelling differs from the stored "item-05000.txt", so only a comparison that
// ignores case finds it. Names are unique by number, so exactly one item matches.
constexpr char kWanted[] = "ITEM-05000.TXT";

// Stands in for the sign-in window. An interactive sign-in is answered with Cancel, the refresh
// token is the same at each call, and a new token handed back is dropped, so a run needs no user
// and keeps no state here.
class NoWindow final : public WexoCloud::IAuthHandler {
public:
    WexoCloud::AuthStatus::Result ShowAuth(const wchar_t*, int, int, Completion) override {
        return WexoCloud::AuthStatus::Cancel;
    }
    String GetRefreshToken() override { return L"refresh-0"; }
    void SetRefreshToken(const wchar_t*) override {}
};

// Widens char by char, which is right for ASCII only. The names and URLs used here are ASCII.
String Wide(const std::string& text) { return std::wstring(text.begin(), text.end()).c_str(); }

struct Fixture {
    Fixture() : service({false, 1000000, true, 3600}) {
        for (int i = 0; i < kItems; ++i) {
            char name[32];
            // The number is padded to five digits, so 42 becomes "item-00042.txt", and the 14
            // characters fit the buffer with room to spare.
            std::snprintf(name, sizeof name, "item-%05d.txt", i);
            // Multiples of ten become folders, giving 1000 folders and 9000 files, all with "root"
            // as parent. Item 5000, the one searched for, is therefore a folder.
            service.Add({"file." + std::to_string(i), name, i % 10 ? "file" : "folder", "root",
                         static_cast<uint64_t>(i) * 100});
        }
        settings = DefaultServiceSettings();
        settings.restBase = Wide(service.RestBase());
        settings.tokenUrl = Wide(service.TokenUrl());
        // The override points at the fake service only while Create runs and is cleared straight
        // after, so providers created later elsewhere are not redirected by it.
        g_pServiceSettingsOverride.store(&settings);
        provider.reset(static_cast<Provider*>(
            Create(WexoUtils::Any(static_cast<WexoCloud::IAuthHandler*>(&handler)))));
        g_pServiceSettingsOverride.store(nullptr);
    }

    FakeCloudService service;
    ServiceSettings settings;
    NoWindow handler;
    // Declared last so that it is destroyed first, while the handler, settings and service it was
    // set up with still exist.
    std::unique_ptr<Provider> provider;
};

// Built on first use and shared by both benchmarks, so they list the same items. Each benchmark
// calls this before its loop, which keeps the setup out of the timing.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_Provider_ListAndFilter(benchmark::State& state) {
    Fixture& fixture = Shared();
    const auto root = fixture.provider->FetchFolder(L"root");
    if (!root) {
        state.SkipWithError("no root");
        return;
    }
    const String wanted = Wide(kWanted);
    for (auto _ : state) {
        // Without this, later iterations could be answered from the folder's cached children
        // instead of a new listing.
        root->ClearCache();
        std::vector<Provider::ObjectPtr> found;
        // Checking for exactly one hit stops an empty or partial listing from being timed as a
        // fast success.
        if (!root->GetObjectsByName(wanted, found) || found.size() != 1) {
            state.SkipWithError("listing failed");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Provider_ListAndFilter)->Unit(benchmark::kMillisecond);

struct Record {
    std::string id, name, type, parentId;
    uint64_t size = 0;
};

// libcurl may deliver one body in several calls, so the data is appended. Returning anything other
// than the number of bytes received would make the transfer fail.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The length check comes first because std::equal takes its bound from a alone and would read
    // past a shorter b. The casts keep negative char values away from std::tolower, where they are
    // undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void BM_CurlNlohmann_ListAndFilter(benchmark::State& state) {
    Fixture& fixture = Shared();
    const std::string url = fixture.service.RestBase() + "root/files?";
    // libcurl does not copy this list, so it has to stay alive for all transfers and is freed only
    // after the loop. That is why failures inside the loop use break and not return.
    curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer access-1");
    for (auto _ : state) {
        std::string body;
        // A new easy handle each iteration means a new connection too, since the handle owns its
        // connection cache.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (code != CURLE_OK) {
            state.SkipWithError("download failed");
            break;
        }
        const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
        std::vector<Record> records;
        // A missing "data" member gives an empty array, and missing item members give empty
        // strings or zero. The array is returned by value, so copying it is part of the measured
        // time.
        for (const auto& item : reply.value("data", nlohmann::json::array())) {
            Record record;
            record.id = item.value("id", "");
            record.name = item.value("name", "");
            record.type = item.value("type", "");
            record.parentId = item.value("parent_id", "");
            record.size = item.value("size", uint64_t{0});
            records.push_back(std::move(record));
        }
        // The pointers refer into records, so they may be taken only once that vector has stopped
        // growing.
        std::vector<const Record*> found;
        for (const Record& record : records) {
            if (SameIgnoringCase(record.name, kWanted)) found.push_back(&record);
        }
        if (found.size() != 1) {
            state.SkipWithError("filter failed");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_CurlNlohmann_ListAndFilter)->Unit(benchmark::kMillisecond);

}  // namespace
