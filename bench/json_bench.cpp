// The JSON reader and writer beside nlohmann-json (plain and insertion-ordered) and RapidJSON on
// one folder listing of about 5 MB, and on a tenth of it to show the costs stay linear. Every
// side reads the same UTF-8 bytes; ours decodes them first, as the request layer does with a
// reply. Allocations are counted by json_alloc_bench, apart from these timed runs. The
// ParseWrite cases are for peak memory: one pass, so that run alone under /usr/bin/time -v
// (--benchmark_filter=BM_Wexo_ParseWrite/8000/) the peak is that of one parse and write.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/json_listing.h"
#include "cloud/json/json.h"

namespace {

using JsonBench::Listing;
using JsonBench::WexoParse;

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(Listing(state).size()));
}

void BM_Wexo_ParseUtf8(benchmark::State& state) {
    const std::string& bytes = Listing(state);
    for (auto _ : state) {
        WexoUtils::Any value = WexoParse(bytes);
        benchmark::DoNotOptimize(value);
    }
    SetBytes(state);
}

template <class J>
void BM_Nlohmann_Parse(benchmark::State& state) {
    const std::string& bytes = Listing(state);
    for (auto _ : state) {
        J value = J::parse(bytes);
        benchmark::DoNotOptimize(value);
    }
    SetBytes(state);
}

void BM_RapidJson_Parse(benchmark::State& state) {
    const std::string& bytes = Listing(state);
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(bytes.c_str(), bytes.size());
        if (document.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
    SetBytes(state);
}

void BM_Wexo_Write(benchmark::State& state) {
    const WexoUtils::Any value = WexoParse(Listing(state));
    for (auto _ : state) {
        std::vector<wchar_t> out;
        Json::Write(out, value);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

template <class J>
void BM_Nlohmann_Write(benchmark::State& state) {
    const J value = J::parse(Listing(state));
    for (auto _ : state) {
        std::string out = value.dump();
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_RapidJson_Write(benchmark::State& state) {
    rapidjson::Document document;
    document.Parse(Listing(state).c_str());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    SetBytes(state);
}

void BM_Wexo_ParseWrite(benchmark::State& state) {
    const std::string& bytes = Listing(state);
    for (auto _ : state) {
        const WexoUtils::Any value = WexoParse(bytes);
        std::vector<wchar_t> out;
        Json::Write(out, value);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_Nlohmann_ParseWrite(benchmark::State& state) {
    const std::string& bytes = Listing(state);
    for (auto _ : state) {
        const nlohmann::json value = nlohmann::json::parse(bytes);
        std::string out = value.dump();
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(JsonBench::kSmallListing)->Arg(JsonBench::kLargeListing)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Wexo_ParseUtf8)->Apply(Sizes);
BENCHMARK(BM_Nlohmann_Parse<nlohmann::json>)->Name("BM_Nlohmann_Parse")->Apply(Sizes);
BENCHMARK(BM_Nlohmann_Parse<nlohmann::ordered_json>)
    ->Name("BM_NlohmannOrdered_Parse")
    ->Apply(Sizes);
BENCHMARK(BM_RapidJson_Parse)->Apply(Sizes);
BENCHMARK(BM_Wexo_Write)->Apply(Sizes);
BENCHMARK(BM_Nlohmann_Write<nlohmann::json>)->Name("BM_Nlohmann_Write")->Apply(Sizes);
BENCHMARK(BM_Nlohmann_Write<nlohmann::ordered_json>)
    ->Name("BM_NlohmannOrdered_Write")
    ->Apply(Sizes);
BENCHMARK(BM_RapidJson_Write)->Apply(Sizes);
BENCHMARK(BM_Wexo_ParseWrite)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_Nlohmann_ParseWrite)->Apply(Sizes)->Iterations(1);

}  // namespace
