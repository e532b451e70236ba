#include "cloud/managed/uri.h"

namespace WexoInterop::CloudStorage {

namespace {

bool IsAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// scheme ":" rest, the scheme after RFC 3986, the rest not empty and free of blanks and controls.
bool IsAbsolute(const std::u16string& text) {
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    if (!IsAlpha(text[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char16_t c = text[i];
        if (!IsAlpha(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') {
            return false;
        }
    }
    for (char16_t c : text) {
        if (c <= u' ' || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

Uri::Uri(std::u16string text) : text_(std::move(text)) {
    if (!IsAbsolute(text_)) {
        throw UriFormatException(u"Invalid URI: The format of the URI could not be determined.");
    }
}

}  // namespace WexoInterop::CloudStorage
