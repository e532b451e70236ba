// The synthetic folder listing the JSON benchmarks read and write: an object holding an array
// of item objects, as a folder listing reply gives, about 660 bytes of UTF-8 an item; and our
// reader on it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "cloud/json/json.h"
#include "foundation/text/conversions.h"

namespace JsonBench {

// 8,000 items make about 5 MB; a tenth of that shows whether costs stay linear.
constexpr int kSmallListing = 800;
constexpr int kLargeListing = 8'000;

inline const std::string& ListingUtf8(int items) {
    static std::map<int, std::string> made;
    std::string& out = made[items];
    if (!out.empty()) return out;
    out = "{\"data\":[";
    char item[1024];
    for (int i = 0; i < items; ++i) {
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
            i ? "," : "", i, i + 100, i, 1000 + i * 37, i, i + 100, i % 7, i, i + 100, 1 + i % 28,
            i % 60, 1 + i % 28, (i * 7) % 60, i % 10, i % 1000);
        out += item;
    }
    out += "],\"paging\":{}}";
    return out;
}

// The listing of as many items as the benchmark's first argument says.
inline const std::string& Listing(benchmark::State& state) {
    return ListingUtf8(static_cast<int>(state.range(0)));
}

// Our reader on UTF-8 bytes: decoded first, as the request layer does with a reply.
inline WexoUtils::Any WexoParse(const std::string& bytes) {
    const Json::String text =
        WexoUtils::String::MultiByteToWide(bytes.data(), static_cast<int>(bytes.size()), 65001);
    WexoUtils::Any value;
    int position = 0;
    if (!Json::Parse(text, position, value)) std::abort();
    return value;
}

}  // namespace JsonBench
