/*
 * Encodes, parses and converts URLs. Percent-encoding works on UTF-8 bytes: text is turned into
 * bytes before escaping, and escapes are turned into bytes before the result is read as UTF-8. The
 * query functions cut the text themselves at '?', '#', '&' and '=', so they also take partial
 * URLs, while Combine and the getters for scheme, host, user and path parse with uriparser through
 * ParsedUri. FromPath and ToPath convert between file paths and "file:" URLs, and input that
 * cannot be parsed or converted mostly gives an empty string.
 */
#include "foundation/io/url.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/io/native_path.h"
#include "foundation/io/path_text.h"

namespace WexoUtils::Url {

using SystemIO::Text::S;
using SystemIO::Text::V;
using WView = std::wstring_view;

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Plain ASCII ranges keep the answer independent of the locale, and the bytes of a non-ASCII
// character fall outside them and get escaped.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The -1 lets PercentDecode test a digit and compute its value with the same function.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte must be unsigned: the high and low four bits index kHex, so 0xE9 gives "%E9".
void PutEscape(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// %XX to bytes; a '%' without two hex digits stays as it is.
std::string PercentDecode(std::string_view text, bool plus_as_space) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text, so a final "%4" is copied as it is. For "%41" the
        // value is 4 * 16 + 1 = 65, an 'A', and the index then skips the two digits.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plus_as_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

NarrowString Narrow(const std::string& s) {
    return NarrowString(s.data(), static_cast<int>(s.size()));
}

// Each byte becomes one character, which is right for ASCII alone; the callers pass text that is
// already percent-escaped.
std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Gives the text's length when nothing is found, so callers can pass the result to substr without
// a special case.
size_t FirstOf(WView url, const wchar_t* set) {
    const size_t k = url.find_first_of(set);
    return k == WView::npos ? url.size() : k;
}

// The path of a file URL, decoded segment by segment with its dot segments removed (RFC 3986
// section 5.2.4), so an escaped dot counts as a dot. False when a segment decodes to a NUL or a
// separator: no file here has such a name, and letting one through would cut the path short or
// move it to another folder.
bool DecodeFilePath(WView text, std::wstring& path) {
    // Remembered apart from the segments, so that ".." cannot remove the leading separator.
    const bool absolute = !text.empty() && (text[0] == L'/' || text[0] == L'\\');
    std::vector<std::wstring> kept;
    bool dotAtEnd = false;
    for (size_t start = absolute ? 1 : 0;;) {
        const size_t end = std::min(text.find_first_of(L"/\\", start), text.size());
        // The text is split before it is decoded. An escaped separator therefore stays inside its
        // segment, where the next check finds it.
        const std::string bytes =
            PercentDecode(SystemIO::Native::ToUtf8(text.substr(start, end - start)), false);
        // The length 3 is needed, because a view built from the literal alone would end at its
        // leading NUL.
        if (bytes.find_first_of(std::string_view("\0/\\", 3)) != std::string::npos) return false;
        std::wstring segment = SystemIO::Native::FromUtf8(bytes);
        dotAtEnd = segment == L"." || segment == L"..";
        if (segment == L"..") {
            // With nothing left to remove, ".." has no effect: "/../../x" gives "/x".
            if (!kept.empty()) kept.pop_back();
        } else if (!dotAtEnd) {
            // Empty segments are kept too, so a trailing separator survives and "a//b" stays as it
            // is.
            kept.push_back(std::move(segment));
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    if (dotAtEnd) kept.emplace_back();  // "a/b/.." names the folder "a/"
    path = absolute ? L"/" : L"";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) path += L'/';
        path += kept[i];
    }
    return true;
}

// A parsed URL that frees itself.
class ParsedUri {
public:
    // uriparser's ranges point into the parsed text, so the object keeps its own copy for as long
    // as uri_ is in use. A null text is parsed as an empty one.
    explicit ParsedUri(const wchar_t* text) : text_(text ? text : L"") {
        const wchar_t* error = nullptr;
        ok_ = uriParseSingleUriW(&uri_, text_.c_str(), &error) == URI_SUCCESS;
    }
    ~ParsedUri() {
        // A failed parse leaves nothing to free here.
        if (ok_) uriFreeUriMembersW(&uri_);
    }
    // A copy would free the same members twice, and its ranges would point into the other object's
    // text.
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;

    bool ok() const { return ok_; }
    UriUriW& uri() { return uri_; }
    static std::wstring Text(const UriTextRangeW& range) {
        // A part missing from the URL has null pointers and reads as empty text.
        if (!range.first || !range.afterLast) return {};
        return std::wstring(range.first, range.afterLast);
    }

private:
    std::wstring text_;
    UriUriW uri_{};
    bool ok_ = false;
};

std::wstring ToText(const UriUriW& uri) {
    int chars = 0;
    if (uriToStringCharsRequiredW(&uri, &chars) != URI_SUCCESS) return {};
    // The required count leaves out the terminator, which uriToStringW writes too; the extra
    // character makes room for it and the resize drops it.
    std::wstring out(static_cast<size_t>(chars) + 1, L'\0');
    int written = 0;
    if (uriToStringW(out.data(), &uri, chars + 1, &written) != URI_SUCCESS) return {};
    out.resize(static_cast<size_t>(chars));
    return out;
}

std::wstring UserInfoPart(const wchar_t* url, bool password) {
    ParsedUri parsed(url);
    if (!parsed.ok()) return {};
    const std::wstring info = ParsedUri::Text(parsed.uri().userInfo);
    // The first colon divides the two, so "u:p:w" is user "u" and password "p:w". Without a colon
    // the whole text is the user name. Escapes stay undecoded.
    const size_t colon = info.find(L':');
    if (password) return colon == std::wstring::npos ? std::wstring() : info.substr(colon + 1);
    return info.substr(0, colon);
}

}  // namespace

NarrowString Encode(const wchar_t* text, bool space_as_plus) {
    const std::string bytes = SystemIO::Native::ToUtf8(V(text), false);
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (IsUnreserved(c))
            out += static_cast<char>(c);
        else if (c == ' ' && space_as_plus)
            out += '+';
        else
            PutEscape(out, c);
    }
    return Narrow(out);
}

String Decode(const char* text) {
    // All escapes become bytes before the UTF-8 step, since one character may span several of
    // them: "%C3%A9" is a single letter.
    return S(SystemIO::Native::FromUtf8(PercentDecode(text ? text : "", true), false));
}

NarrowString BuildQuery(const Parameters& parameters) {
    std::string out;
    for (const auto& [name, value] : parameters) {
        // Even a pair with empty name and value adds '=', so empty output reliably marks the first
        // pair.
        if (!out.empty()) out += '&';
        const NarrowString n = Encode(name.GetString(), true), v = Encode(value.GetString(), true);
        out.append(n.GetString(), static_cast<size_t>(n.GetLength()));
        out += '=';
        out.append(v.GetString(), static_cast<size_t>(v.GetLength()));
    }
    return Narrow(out);
}

Parameters ParseQuery(const char* query) {
    Parameters out;
    const std::string_view text = query ? query : "";
    size_t i = 0;
    // Cutting at '&' and '=' comes before decoding, so "%26" inside a value does not split it.
    // Empty pieces are skipped, "b" gets an empty value and "x=a=b" gives the value "a=b". The
    // last piece sets i beyond the size, which ends the loop.
    while (i <= text.size()) {
        size_t j = text.find('&', i);
        if (j == std::string_view::npos) j = text.size();
        const std::string piece(text.substr(i, j - i));
        if (!piece.empty()) {
            const size_t eq = piece.find('=');
            const std::string name = piece.substr(0, eq);
            const std::string value =
                eq == std::string::npos ? std::string() : piece.substr(eq + 1);
            out.emplace_back(Decode(name.c_str()), Decode(value.c_str()));
        }
        i = j + 1;
    }
    return out;
}

Parameters ParseQuery(const wchar_t* query) {
    const NarrowString narrow{String(query ? query : L"")};
    return ParseQuery(narrow.GetString());
}

bool AppendQuery(String& url, const Parameters& parameters) {
    const WView text = V(url);
    const size_t cut = FirstOf(text, L"?#");
    // These are copies, because text is a view into url, which is replaced at the end. For
    // "/p?x=2#f?g" they are "/p", "?x=2" and "#f?g".
    std::wstring base(text.substr(0, cut)), query, fragment;
    if (cut < text.size()) {
        if (text[cut] == L'#') {
            fragment = text.substr(cut);
        } else {
            query = text.substr(cut);
            const size_t hash = query.find(L'#');
            if (hash != std::wstring::npos) {
                fragment = query.substr(hash);
                query.resize(hash);
            }
        }
    }
    const NarrowString added = BuildQuery(parameters);
    // The query holds its own '?', so it is empty only when the URL had none. The delimiter is
    // added even for an empty parameter list: "/p" becomes "/p?".
    query += query.empty() ? L"?" : L"&";
    query += Widen(std::string_view(added.GetString(), static_cast<size_t>(added.GetLength())));
    url = S(base + query + fragment);
    return true;
}

String GetQuery(const wchar_t* url) {
    const WView text = V(url);
    return S(text.substr(FirstOf(text, L"?#")));
}

Parameters GetQueryParameters(const wchar_t* url) {
    const String query = GetQuery(url);
    WView text = V(query);
    while (!text.empty() && text.front() == L'?') text.remove_prefix(1);
    // GetQuery may return a bare fragment or a query with one behind it. Cutting at '#' leaves
    // nothing of "#f?x" and "a=1" of "?a=1#b=2".
    text = text.substr(0, FirstOf(text, L"#"));
    return ParseQuery(std::wstring(text).c_str());
}

String Escape(const wchar_t* url) {
    // RFC 3986 reserved characters keep their meaning and stay; so do unreserved ones. The
    // Windows function left non-ASCII characters alone; here they become UTF-8 escapes.
    static constexpr std::string_view kReserved = ":/?#[]@!$&'()*+,;=";
    std::string out;
    for (unsigned char c : SystemIO::Native::ToUtf8(V(url), false)) {
        // '%' is in neither set, so text that already has escapes is escaped again: "%20" becomes
        // "%2520".
        if (IsUnreserved(c) || kReserved.find(static_cast<char>(c)) != std::string_view::npos)
            out += static_cast<char>(c);
        else
            PutEscape(out, c);
    }
    return S(Widen(out));
}

String Combine(const wchar_t* base, const wchar_t* relative) {
    ParsedUri b(base), r(relative);
    if (!b.ok() || !r.ok()) return String();
    UriUriW resolved{};
    // The resolved URL can refer to the texts held by b and r, so it is turned into a string while
    // both still exist. Its members are freed on failure as well.
    if (uriAddBaseUriExW(&resolved, &r.uri(), &b.uri(), URI_RESOLVE_STRICTLY) != URI_SUCCESS) {
        uriFreeUriMembersW(&resolved);
        return String();
    }
    const std::wstring text = ToText(resolved);
    uriFreeUriMembersW(&resolved);
    return S(text);
}

String FromPath(const wchar_t* path) {
    std::wstring text(V(path));
    SystemIO::Text::ToNative(text);
    if (text.empty()) return String();
    std::string prefix;
    if (text.size() >= 2 && text[0] == L'/' && text[1] == L'/') {
        prefix = "file:";  // a server share: its server is the URL's host
    } else if (text[0] == L'/') {
        prefix = "file://";
    } else if (text.size() >= 2 && text[1] == L':') {
        prefix = "file:///";
    } else {
        return String(path);  // not a full path: nothing to make a URL of
    }
    // '?' and '#' are left out and so get escaped; in a URL they would end the path, and ToPath
    // cuts there.
    static constexpr std::string_view kKept = "/!$&'()*+,;=:@";
    std::string out = prefix;
    for (unsigned char c : SystemIO::Native::ToUtf8(text)) {
        if (IsUnreserved(c) || kKept.find(static_cast<char>(c)) != std::string_view::npos)
            out += static_cast<char>(c);
        else
            PutEscape(out, c);
    }
    return S(Widen(out));
}

String ToPath(const wchar_t* url) {
    WView text = V(url);
    if (text.size() < 5 || !SystemIO::Text::EqualNoCase(text.substr(0, 5), L"file:"))
        return String();
    text.remove_prefix(5);
    // The cut comes before decoding, so an escaped "%3F" or "%23" remains part of the name.
    text = text.substr(0, FirstOf(text, L"?#"));
    std::wstring host;
    // Up to the next '/' this is the host: "//srv/share/f" splits into "srv" and "/share/f".
    // "localhost" means this machine and is dropped.
    if (text.substr(0, 2) == L"//") {
        text.remove_prefix(2);
        const size_t slash = text.find(L'/');
        host = text.substr(0, slash);
        text = slash == WView::npos ? WView() : text.substr(slash);
        if (SystemIO::Text::EqualNoCase(host, L"localhost")) host.clear();
    }
    if (text.empty() && host.empty()) return String();
    // Escapes and any raw characters alike go back to the bytes of the name.
    std::wstring path;
    // The host is put back after the dot segments are resolved, so ".." cannot remove it.
    if (!DecodeFilePath(text, path)) return String();
    if (!host.empty()) return S(L"//" + host + path);
    if (path.size() >= 3 && path[0] == L'/' && path[2] == L':') path.erase(0, 1);  // "/C:/x"
    return S(path);
}

String GetScheme(const wchar_t* url) {
    ParsedUri parsed(url);
    return parsed.ok() ? S(ParsedUri::Text(parsed.uri().scheme)) : String();
}

String GetHostName(const wchar_t* url) {
    ParsedUri parsed(url);
    return parsed.ok() ? S(ParsedUri::Text(parsed.uri().hostText)) : String();
}

String GetUserName(const wchar_t* url) { return S(UserInfoPart(url, false)); }

String GetPassword(const wchar_t* url) { return S(UserInfoPart(url, true)); }

String GetPath(const wchar_t* url) {
    ParsedUri parsed(url);
    if (!parsed.ok() || !parsed.uri().scheme.first) return String();
    const UriUriW& uri = parsed.uri();
    std::wstring path;
    if (uri.absolutePath || (uri.hostText.first && uri.pathHead)) path = L"/";
    for (const UriPathSegmentW* s = uri.pathHead; s; s = s->next) {
        path += ParsedUri::Text(s->text);
        if (s->next) path += L'/';
    }
    // A '+' stays a plus here, as it stands for a space in queries but not in paths.
    const std::string bytes = PercentDecode(SystemIO::Native::ToUtf8(path, false), false);
    return S(SystemIO::Native::FromUtf8(bytes, false));
}

}  // namespace WexoUtils::Url
