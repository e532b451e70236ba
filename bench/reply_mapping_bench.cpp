// Mapping a parsed 10,000-item folder listing into the OneDrive object records, against mapping
// the same text into the same records with nlohmann-json (parse included there, excluded here:
// the provider maps replies it has parsed already).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloud/json/json.h"
#include "cloud/onedrive/reply_mapping.h"
#include "foundation/text/conversions.h"

namespace {

using namespace SkyDriveStorageProvider;

// Times two ways of turning one generated listing into ObjectInfo records: the library's
// ReadObjectList and a hand-written nlohmann mapper. ListingText builds the UTF-8 text once for
// all three benchmarks, and the two library ones widen it before their timed loops. One benchmark
// maps a reply parsed up front; the other two parse again in each iteration. Small field readers
// give absent or mistyped fields a default, and MapWithNlohmann is built on them. Each iteration
// checks the result and the record count, so a failed mapping shows as an error, not as a fast
// time.
constexpr int kItems = 10'000;

// The lambda runs on the first call and the string then lives until the process ends. The
// benchmarks call this before their timed loops, so building the text is not measured.
const std::string& ListingText() {
    static const std::string text = [] {
        std::string out = "{\"data\":[";
        // An item stays well under 1,024 characters even for the largest i, so snprintf does not
        // cut it short.
        char item[1024];
        for (int i = 0; i < kItems; ++i) {
            // Numbers derived from i make the items differ: item 7 gets size 4096 + 7 * 13 = 4187,
            // 7 comments, count 2, height 600.5 and width 801. Days are 1 + i % 28, so they exist
            // in every month. Item 0 gets an empty separator instead of a comma, which keeps the
            // array valid.
            std::snprintf(item, sizeof item,
                          "%s{\"id\":\"file.a1b2.A1B2!%d\",\"from\":{\"name\":\"Kim\",\"id\":"
                          "\"a1b2\"},\"name\":\"Picture %05d.jpg\",\"description\":null,"
                          "\"parent_id\":\"folder.a1b2.A1B2!7\",\"size\":%d,\"comments_count\":"
                          "%d,\"comments_enabled\":true,\"is_embeddable\":false,\"count\":%d,"
                          "\"link\":\"https://example.net/l/%d\",\"height\":%d.5,\"width\":%d,"
                          "\"type\":\"photo\",\"shared_with\":{\"access\":\"Just me\"},"
                          "\"images\":[{\"height\":176,\"width\":132,\"source\":\"https://"
                          "example.net/t/%d\",\"type\":\"album\"},{\"height\":800,\"width\":600,"
                          "\"source\":\"https://example.net/n/%d\",\"type\":\"normal\"}],"
                          "\"created_time\":\"2026-05-%02dT12:%02d:00+0000\",\"updated_time\":"
                          "\"2026-06-%02dT08:%02d:30+0000\"}",
                          i ? "," : "", i, i, 4096 + i * 13, i % 9, i % 5, i, 600 + i % 7,
                          800 + i % 3, i, i, 1 + i % 28, i % 60, 1 + i % 28, (i * 3) % 60);
            out += item;
        }
        out += "]}";
        return out;
    }();
    return text;
}

// 65001 is the UTF-8 code page. The length is passed explicitly and has to fit in an int.
String Wide(const std::string& utf8) {
    return WexoUtils::String::MultiByteToWide(utf8.data(), static_cast<int>(utf8.size()), 65001);
}

// A missing key, a value that is not a string and a text that does not parse all give a default
// Time, so a bad date does not fail the record.
WexoUtils::Time TimeOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return {};
    SYSTEMTIME utc{};
    if (!WexoUtils::ParseIso8601DateTime(Wide(it->get<std::string>()), utc)) return {};
    return WexoUtils::Time::FromSystemTime(utc, WexoUtils::TimeZone::UTC);
}

// A JSON null counts as no string, so the listing's null description becomes an empty String.
String TextOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? Wide(it->get<std::string>()) : String();
}

// Integers and fractions both come back as double, so 4187 and 600.5 take the same path; the
// caller narrows the result to the field's type.
double NumberOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<double>() : 0;
}

// The type is tested first because get<bool> throws on a value that is not a boolean.
bool FlagOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Returns false when the text or a nested value has the wrong shape. By then records may already
// hold the items before the bad one, so a caller must not use them after false.
bool MapWithNlohmann(const std::string& text, std::vector<ObjectInfo>& records) {
    // With exceptions turned off, malformed text yields a discarded value, which the is_object
    // test below rejects.
    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    // The contains test must come before the lookup: operator[] on a const object requires the key
    // to exist.
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_array()) return false;
    const auto& data = reply["data"];
    records.clear();
    records.reserve(data.size());
    for (const auto& o : data) {
        if (!o.is_object()) return false;
        ObjectInfo r;
        r.id = TextOf(o, "id");
        r.name = TextOf(o, "name");
        r.description = TextOf(o, "description");
        r.parentId = TextOf(o, "parent_id");
        r.size = details::ToUInt64(NumberOf(o, "size"));
        r.commentsCount = details::ToInt32Rounded(NumberOf(o, "comments_count"));
        r.commentsEnabled = FlagOf(o, "comments_enabled");
        r.embeddable = FlagOf(o, "is_embeddable");
        r.count = details::ToInt32Rounded(NumberOf(o, "count"));
        r.link = TextOf(o, "link");
        r.height = details::ToInt32Rounded(NumberOf(o, "height"));
        r.width = details::ToInt32Rounded(NumberOf(o, "width"));
        r.type = TextOf(o, "type");
        r.created = TimeOf(o, "created_time");
        r.updated = TimeOf(o, "updated_time");
        // An absent "from" is accepted and leaves the fields at their defaults, but one that is
        // present and not an object, null included, fails the whole listing.
        if (const auto from = o.find("from"); from != o.end()) {
            if (!from->is_object()) return false;
            r.from.name = TextOf(*from, "name");
            r.from.id = TextOf(*from, "id");
        }
        if (const auto shared = o.find("shared_with"); shared != o.end()) {
            if (!shared->is_object()) return false;
            r.sharedWith.access = TextOf(*shared, "access");
        }
        // Looser than the two objects above: an "images" value that is not an array is skipped,
        // while an array element that is not an object still fails the listing.
        if (const auto images = o.find("images"); images != o.end() && images->is_array()) {
            for (const auto& image : *images) {
                if (!image.is_object()) return false;
                ImageInfo info;
                info.height = details::ToInt32Rounded(NumberOf(image, "height"));
                info.width = details::ToInt32Rounded(NumberOf(image, "width"));
                info.source = TextOf(image, "source");
                info.type = TextOf(image, "type");
                // Images are keyed by their type, so a listing item yields the entries "album" and
                // "normal".
                r.images.emplace(info.type, info);
            }
        }
        records.push_back(std::move(r));
    }
    return true;
}

// Parsing happens once, outside the loop, so only the mapping is timed. Each iteration reads the
// same reply again, which relies on ReadObjectList leaving it intact.
void BM_Wexo_ReadObjectList(benchmark::State& state) {
    const String text = Wide(ListingText());
    WexoUtils::Any reply;
    int position = 0;
    Json::Parse(text, position, reply);
    for (auto _ : state) {
        // A new vector each time keeps allocating and freeing the records inside the measurement.
        std::vector<ObjectInfo> records;
        if (!ReadObjectList(records, &reply, nullptr) || records.size() != kItems)
            state.SkipWithError("mapping failed");
        benchmark::DoNotOptimize(records.data());
    }
    // Counts items, not listings: 10 iterations report 100,000 items.
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The parser takes the UTF-8 text as it is, so widening each string in TextOf is part of the
// measured time.
void BM_Nlohmann_ParseAndMap(benchmark::State& state) {
    const std::string& text = ListingText();
    for (auto _ : state) {
        std::vector<ObjectInfo> records;
        if (!MapWithNlohmann(text, records) || records.size() != kItems)
            state.SkipWithError("mapping failed");
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The whole road of a reply for the same comparison: parse and map.
void BM_Wexo_ParseAndMap(benchmark::State& state) {
    const String text = Wide(ListingText());
    for (auto _ : state) {
        // The reply and the position start afresh so that each parse begins at the first
        // character; destroying the parsed tree is timed too.
        WexoUtils::Any reply;
        int position = 0;
        Json::Parse(text, position, reply);
        std::vector<ObjectInfo> records;
        if (!ReadObjectList(records, &reply, nullptr) || records.size() != kItems)
            state.SkipWithError("mapping failed");
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_Wexo_ReadObjectList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wexo_ParseAndMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_ParseAndMap)->Unit(benchmark::kMillisecond);

}  // namespace
