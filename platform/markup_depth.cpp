#include "platform/markup_depth.h"

#include <cstring>

namespace Platform {

namespace {

const char* SkipPast(const char* p, const char* end) {
    const char* hit = std::strstr(p, end);
    return hit ? hit + std::strlen(end) : p + std::strlen(p);
}

}  // namespace

// Every run that TinyXML takes whole (comments, CDATA, other "<!" and "<?" markup) is skipped no
// further than TinyXML could skip it, so the count never falls below TinyXML's own depth; a quote
// opens a value only after "=", as in TinyXML's attribute reader.
bool MarkupNestsDeeperThan(const char* p, int limit) {
    int depth = 0;
    // Text between markup is passed over by the library's scan for the next "<".
    while ((p = std::strchr(p, '<')) != nullptr) {
        if (std::strncmp(p, "<!--", 4) == 0) {
            p = SkipPast(p + 4, "-->");
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            p = SkipPast(p + 9, "]]>");
        } else if (p[1] == '!' || p[1] == '?' || p[1] == '/') {
            if (p[1] == '/' && depth > 0) --depth;
            p = SkipPast(p + 2, ">");
        } else {
            const char* q = p + 1;
            char quote = 0;
            char lastOutside = 0;
            for (; *q; ++q) {
                if (quote) {
                    if (*q == quote) quote = 0;
                } else if ((*q == '"' || *q == '\'') && lastOutside == '=') {
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
                if (!quote && *q != ' ' && *q != '\t' && *q != '\n' && *q != '\r') lastOutside = *q;
            }
            const bool empty = *q == '>' && q[-1] == '/';
            if (!empty && ++depth > limit) return true;
            p = *q ? q + 1 : q;
        }
    }
    return false;
}

}  // namespace Platform
