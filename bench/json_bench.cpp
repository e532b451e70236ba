// The JSON reader and writer against RapidJSON and nlohmann-json on one synthetic folder listing
// of 10,000 items (about 5 MB): throughput, and heap allocations per pass counted at malloc.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloud/json/json.h"
#include "foundation/text/conversions.h"

// Every allocation of the process passes here, whichever library asks.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> g_allocations{0};
}

extern "C" {
void* malloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}

namespace {

constexpr int kItems = 10'000;

// A reply of the kind a folder listing gives: an object holding an array of item objects.
const std::string& ListingUtf8() {
    static const std::string text = [] {
        std::string out = "{\"data\":[";
        char item[1024];
        for (int i = 0; i < kItems; ++i) {
            std::snprintf(
                item, sizeof item,
                "%s{\"id\":\"file.8c4f2e1d.8C4F2E1D%05d!%d\",\"from\":{\"name\":\"Kim "
                "M\\u00fcller\",\"id\":\"8c4f2e1d7a3b9c00\"},\"name\":\"Quarterly report "
                "%05d \\u2013 draft.docx\",\"description\":null,\"parent_id\":\"folder."
                "8c4f2e1d.8C4F2E1D!103\",\"size\":%d,\"upload_location\":\"https://"
                "apis.example.net/v5.0/file.8c4f2e1d.8C4F2E1D%05d!%d/content/\",\"comments_count\":"
                "%d,\"comments_enabled\":false,\"is_embeddable\":true,\"source\":\"https://"
                "public.example.net/y2m/%05d/Quarterly%%20report.docx?download\",\"link\":\"https:"
                "//example.net/redir.aspx?cid=8c4f2e1d&page=view&resid=8C4F2E1D!%d\",\"type\":"
                "\"file\",\"shared_with\":{\"access\":\"Just me\"},\"created_time\":\"2026-03-%02dT"
                "10:%02d:17+0000\",\"updated_time\":\"2026-04-%02dT08:%02d:45+0000\",\"ratio\":%d.%"
                "03d}",
                i ? "," : "", i, i + 100, i, 1000 + i * 37, i, i + 100, i % 7, i, i + 100,
                1 + i % 28, i % 60, 1 + i % 28, (i * 7) % 60, i % 10, i % 1000);
            out += item;
        }
        out += "],\"paging\":{}}";
        return out;
    }();
    return text;
}

const Json::String& ListingWide() {
    static const Json::String text = WexoUtils::String::MultiByteToWide(
        ListingUtf8().data(), static_cast<int>(ListingUtf8().size()), 65001);
    return text;
}

// Bytes and allocations per pass.
class PassCounters {
public:
    explicit PassCounters(benchmark::State& state) : state_(state) {}
    void Start() { start_ = g_allocations.load(); }
    void Stop() { total_ += g_allocations.load() - start_; }
    ~PassCounters() {
        state_.SetBytesProcessed(state_.iterations() *
                                 static_cast<long long>(ListingUtf8().size()));
        state_.counters["allocs"] =
            benchmark::Counter(static_cast<double>(total_), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    long long start_ = 0;
    long long total_ = 0;
};

void BM_Wexo_Parse(benchmark::State& state) {
    const Json::String& text = ListingWide();
    PassCounters counters(state);
    for (auto _ : state) {
        counters.Start();
        WexoUtils::Any value;
        int position = 0;
        if (!Json::Parse(text, position, value)) state.SkipWithError("parse failed");
        counters.Stop();
        benchmark::DoNotOptimize(value);
    }
}

// As the request layer reads a reply: the UTF-8 bytes decoded first.
void BM_Wexo_ParseUtf8(benchmark::State& state) {
    const std::string& bytes = ListingUtf8();
    PassCounters counters(state);
    for (auto _ : state) {
        counters.Start();
        const Json::String text =
            WexoUtils::String::MultiByteToWide(bytes.data(), static_cast<int>(bytes.size()), 65001);
        WexoUtils::Any value;
        int position = 0;
        if (!Json::Parse(text, position, value)) state.SkipWithError("parse failed");
        counters.Stop();
        benchmark::DoNotOptimize(value);
    }
}

void BM_Wexo_Write(benchmark::State& state) {
    WexoUtils::Any value;
    int position = 0;
    Json::Parse(ListingWide(), position, value);
    PassCounters counters(state);
    for (auto _ : state) {
        counters.Start();
        std::vector<wchar_t> out;
        Json::Write(out, value);
        counters.Stop();
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_RapidJson_Parse(benchmark::State& state) {
    const std::string& text = ListingUtf8();
    PassCounters counters(state);
    for (auto _ : state) {
        counters.Start();
        rapidjson::Document document;
        document.Parse(text.c_str());
        if (document.HasParseError()) state.SkipWithError("parse failed");
        counters.Stop();
        benchmark::DoNotOptimize(document);
    }
}

void BM_RapidJson_Write(benchmark::State& state) {
    rapidjson::Document document;
    document.Parse(ListingUtf8().c_str());
    PassCounters counters(state);
    for (auto _ : state) {
        counters.Start();
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        counters.Stop();
        benchmark::DoNotOptimize(buffer.GetString());
    }
}

void BM_Nlohmann_Parse(benchmark::State& state) {
    const std::string& text = ListingUtf8();
    PassCounters counters(state);
    for (auto _ : state) {
        counters.Start();
        nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
        counters.Stop();
        benchmark::DoNotOptimize(value);
    }
}

void BM_Nlohmann_Write(benchmark::State& state) {
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(ListingUtf8());
    PassCounters counters(state);
    for (auto _ : state) {
        counters.Start();
        std::string out = value.dump();
        counters.Stop();
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_Wexo_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wexo_ParseUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJson_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wexo_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJson_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_Write)->Unit(benchmark::kMillisecond);

}  // namespace
