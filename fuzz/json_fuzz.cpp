// JSON replies are outside input: any text must parse or fail cleanly, and whatever parses must
// write back as text that parses again (numbers that are not finite have no JSON spelling).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cloud/json/json.h"
#include "foundation/text/conversions.h"

namespace {

bool AllFinite(const WexoUtils::Any* value) {
    if (!value) return true;
    if (value->IsTypeCompatible<double>()) return std::isfinite(value->Get<double>());
    if (value->IsTypeCompatible<Json::Object>()) {
        for (const auto& member : value->Get<Json::Object>())
            if (!AllFinite(member.second)) return false;
    } else if (value->IsTypeCompatible<Json::Array>()) {
        for (const WexoUtils::Any* item : value->Get<Json::Array>())
            if (!AllFinite(item)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const Json::String text = WexoUtils::String::MultiByteToWide(
        reinterpret_cast<const char*>(data), static_cast<int>(size), 65001);
    WexoUtils::Any value;
    int position = 0;
    const bool ok = Json::Parse(text, position, value);
    if (position < 0 || position > text.GetLength()) std::abort();
    Json::FormatParseError(text, position);
    if (!ok) return 0;

    const Json::String written = Json::ToString(value);
    WexoUtils::Any again;
    position = 0;
    if (!Json::Parse(written, position, again) && AllFinite(&value)) std::abort();
    return 0;
}
