// URL texts are outside input: parsing, combining and decoding must never misbehave.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/io/mime_type.h"
#include "foundation/io/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy supplies the closing NUL that the raw bytes lack; a NUL inside the input ends the
    // text early for the calls that take c_str().
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    std::wstring wide;
    // Two bytes make one character, low byte first: 41 00 becomes 'A'. The bound i + 1 < size
    // leaves out an odd last byte and also holds for size 0.
    for (size_t i = 0; i + 1 < size; i += 2)
        wide += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    WexoUtils::Url::Decode(narrow.c_str());
    WexoUtils::Url::ParseQuery(narrow.c_str());
    // The input serves once as the reference and once as the base, so both sides of the combining
    // meet arbitrary text.
    WexoUtils::Url::Combine(L"http://a/b/c/d;p?q", wide.c_str());
    WexoUtils::Url::Combine(wide.c_str(), L"../g?y#s");
    WexoUtils::Url::GetQueryParameters(wide.c_str());
    WexoUtils::Url::Escape(wide.c_str());
    WexoUtils::Url::GetScheme(wide.c_str());
    WexoUtils::Url::GetHostName(wide.c_str());
    WexoUtils::Url::GetUserName(wide.c_str());
    WexoUtils::Url::GetPassword(wide.c_str());
    WexoUtils::Url::GetPath(wide.c_str());
    WexoUtils::Url::ToPath(wide.c_str());
    WexoUtils::Url::FromPath(wide.c_str());
    WexoUtils::Mime::GetParameters(wide.c_str());
    WexoUtils::Mime::QuoteParameterValue(WexoUtils::Mime::String(wide.c_str()));
    return 0;
}
