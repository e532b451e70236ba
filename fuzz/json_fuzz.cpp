// JSON replies are outside input: any text must parse or fail cleanly, and whatever parses must
// write back as text that parses again to a value written as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cloud/json/json.h"
#include "foundation/text/conversions.h"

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
    if (!Json::Parse(written, position, again) || position != written.GetLength()) std::abort();
    if (!(Json::ToString(again) == written)) std::abort();
    return 0;
}
