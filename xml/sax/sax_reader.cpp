// Expat with namespace processing: names arrive as "URI\nlocal" (or "local"), xmlns attributes
// are consumed by expat. UTF-8 runs become wide text in buffers reused across events; other
// single-byte encodings are mapped through iconv.
#include "xml/sax/sax_reader.h"

#include <expat.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "foundation/io/native_path.h"
#include "foundation/io/url.h"
#include "platform/win/file_system.h"
#include "platform/win/utf8.h"
#include "xml/tree/xml_file.h"

namespace XmlSax {

namespace {

// Expat puts this character between URI and local name, and SplitName looks for it again, so
// parser creation and splitting must use the same one.
constexpr char kSeparator = '\n';
constexpr size_t kBlockSize = 65536;

// Clearing keeps the string's capacity, so a reused buffer seldom allocates. Each step consumes
// what the decoder reports, which must be at least one byte and no more than what is left: "a" and
// the three bytes of U+20AC take length 4 to 3 to 0 and give two wide characters.
void ToWide(const char* text, size_t length, std::wstring& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (length > 0) {
        const Platform::Win32::Utf8Char decoded = Platform::Win32::DecodeUtf8Char(p, length);
        out += static_cast<wchar_t>(decoded.c);
        p += decoded.length;
        length -= decoded.length;
    }
}

// A name split at the separator: the URI (empty without one) and the local name.
void SplitName(const char* name, std::wstring& uri, std::wstring& local) {
    // For "urn:p\nc" the first five bytes become the URI and the local name is "c". The prefix is
    // in neither part.
    if (const char* separator = std::strchr(name, kSeparator)) {
        ToWide(name, static_cast<size_t>(separator - name), uri);
        ToWide(separator + 1, std::strlen(separator + 1), local);
    } else {
        uri.clear();
        ToWide(name, std::strlen(name), local);
    }
}

int Length(const std::wstring& text) { return static_cast<int>(text.size()); }

class Attributes final : public ISAXAttributes {
public:
    struct Entry {
        std::wstring uri, local, value;
    };

    // Takes expat's null-ended list of alternating names and values. Entries are overwritten, not
    // freed: after an element with three attributes and one with a single attribute, three entries
    // remain but count_ is 1.
    void Set(const XML_Char** pairs) {
        count_ = 0;
        for (const XML_Char** p = pairs; p[0]; p += 2) {
            if (entries_.size() <= count_) entries_.emplace_back();
            Entry& entry = entries_[count_++];
            SplitName(p[0], entry.uri, entry.local);
            ToWide(p[1], std::strlen(p[1]), entry.value);
        }
    }

    HRESULT getLength(int* length) override {
        if (!length) return E_POINTER;
        *length = static_cast<int>(count_);
        return S_OK;
    }
    HRESULT getURI(int index, const wchar_t** text, int* length) override {
        return Get(index, &Entry::uri, text, length);
    }
    HRESULT getLocalName(int index, const wchar_t** text, int* length) override {
        return Get(index, &Entry::local, text, length);
    }
    // Qualified names are not kept: expat reports URIs and local names.
    HRESULT getQName(int, const wchar_t**, int*) override { return E_NOTIMPL; }
    HRESULT getValue(int index, const wchar_t** text, int* length) override {
        return Get(index, &Entry::value, text, length);
    }

private:
    // The bound is count_, not the vector's size, because entries past it are left over from
    // earlier elements. The returned pointer lasts until the next Set.
    HRESULT Get(int index, std::wstring Entry::*field, const wchar_t** text, int* length) {
        if (!text || !length) return E_POINTER;
        if (index < 0 || static_cast<size_t>(index) >= count_) return E_INVALIDARG;
        const std::wstring& value = entries_[static_cast<size_t>(index)].*field;
        *text = value.c_str();
        *length = Length(value);
        return S_OK;
    }

    std::vector<Entry> entries_;
    size_t count_ = 0;
};

// Expat may still deliver an event or two after a stop (the end of an empty element stopped in
// its start); a stopped session passes nothing on.
struct Session {
    Session(XML_Parser parser, ISAXContentHandler* handler) : parser(parser), handler(handler) {}

    XML_Parser parser;
    ISAXContentHandler* handler;
    bool failed = false;  // a handler failed or the input was refused
    // Open elements, counted with or without a handler, so the nesting limit holds in both cases.
    int depth = 0;
    // Shared by the events: each one overwrites them, so a handler must copy what it wants to keep
    // after its call.
    std::wstring uri, local, text, data;
    Attributes attributes;

    // Also false without a handler; expat then still checks the whole file while the events are
    // dropped.
    bool Active() const { return handler && !failed; }
    void Check(HRESULT hr) {
        if (FAILED(hr)) Stop();
    }
    void Stop() {
        failed = true;
        // XML_FALSE makes the stop final rather than a pause, so the running XML_ParseBuffer
        // reports an error.
        XML_StopParser(parser, XML_FALSE);
    }
};

Session& Of(void* data) { return *static_cast<Session*>(data); }

// Nesting is bounded as in the tree: expat keeps every open element, so an endless nest would
// take memory without end.
void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** pairs) {
    Session& s = Of(data);
    // Counted before the Active test so that the limit does not depend on a handler. The element
    // at exactly kMaxXmlDepth is still delivered; the next one stops the parse.
    if (++s.depth > Wexo::kMaxXmlDepth) return s.Stop();
    if (!s.Active()) return;
    SplitName(name, s.uri, s.local);
    s.attributes.Set(pairs);
    // The local name also stands in for the qualified name, since the prefix is not reported.
    s.Check(s.handler->startElement(s.uri.c_str(), Length(s.uri), s.local.c_str(), Length(s.local),
                                    s.local.c_str(), Length(s.local), &s.attributes));
}

void XMLCALL OnEndElement(void* data, const XML_Char* name) {
    Session& s = Of(data);
    // Runs before the Active test to mirror the increment in OnStartElement.
    --s.depth;
    if (!s.Active()) return;
    SplitName(name, s.uri, s.local);
    s.Check(s.handler->endElement(s.uri.c_str(), Length(s.uri), s.local.c_str(), Length(s.local),
                                  s.local.c_str(), Length(s.local)));
}

void XMLCALL OnCharacters(void* data, const XML_Char* chars, int length) {
    Session& s = Of(data);
    if (!s.Active()) return;
    // Expat's text has no terminating NUL here, so the length given must be used. One stretch of
    // text may come as several calls.
    ToWide(chars, static_cast<size_t>(length), s.text);
    s.Check(s.handler->characters(s.text.c_str(), Length(s.text)));
}

void XMLCALL OnProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text) {
    Session& s = Of(data);
    if (!s.Active()) return;
    ToWide(target, std::strlen(target), s.local);
    ToWide(text, std::strlen(text), s.data);
    s.Check(s.handler->processingInstruction(s.local.c_str(), Length(s.local), s.data.c_str(),
                                             Length(s.data)));
}

// A document type declaration could declare entities, internal or external: refused whole.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Called as the declaration opens, before its internal subset is processed, and without asking
    // Active, so it is refused even when there is no handler.
    Of(data).Stop();
}

int XMLCALL OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                             const XML_Char*) {
    // Zero tells expat that the entity could not be handled, which fails the parse.
    return XML_STATUS_ERROR;
}

// Encoding names become iconv names; only the characters of registered names are let through.
bool IsPlainName(const char* name) {
    // Serves as index and, after the loop, as length; an empty name or one over 40 characters is
    // refused. A slash is not let through, so iconv suffixes such as "//TRANSLIT" cannot be
    // passed.
    size_t n = 0;
    for (; name[n]; ++n) {
        const char c = name[n];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        if (!ok) return false;
    }
    return n > 0 && n <= 40;
}

// A single-byte encoding that iconv knows: each byte's code point, -1 for bytes without one.
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    // Expat asks only for encodings it does not decode itself.
    if (!IsPlainName(name)) return XML_STATUS_ERROR;
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return XML_STATUS_ERROR;
    bool singleByte = true;
    // Converts each byte alone. In windows-1252 the byte 0x80 yields AC 20 00 00, which is put
    // together as 0x20AC.
    for (int b = 0; b < 256 && singleByte; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[8];
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // EINVAL means an incomplete sequence, so the encoding uses more than one byte for some
        // characters and is refused as a whole. Other errors only leave this byte unmapped.
        if (done == static_cast<size_t>(-1) && errno == EINVAL) singleByte = false;  // a lead byte
        // Exactly four bytes written means exactly one code point.
        info->map[b] = done != static_cast<size_t>(-1) && outLeft == sizeof out - 4
                           ? static_cast<int>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24)
                           : -1;
        // Returns the converter to its initial state so that one byte cannot affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    info->data = nullptr;
    // Without a convert function the map must describe every character by a single byte.
    info->convert = nullptr;
    info->release = nullptr;
    return singleByte ? XML_STATUS_OK : XML_STATUS_ERROR;
}

// The file a path or "file:" URL names; empty for other schemes.
std::string FilePath(const wchar_t* url) {
    const std::wstring text(url);
    size_t scheme = 0;
    while (scheme < text.size() && (iswalnum(text[scheme]) || text[scheme] == L'+' ||
                                    text[scheme] == L'-' || text[scheme] == L'.'))
        ++scheme;
    // A scheme needs two characters or more, so "C:\a.xml" stays a path with a drive letter, while
    // "http:" is recognised and refused by an empty result.
    if (scheme >= 2 && scheme < text.size() && text[scheme] == L':' && iswalpha(text[0])) {
        std::wstring name = text.substr(0, scheme);
        for (wchar_t& c : name) c = towlower(c);
        if (name != L"file") return std::string();
        const auto path = WexoUtils::Url::ToPath(url);
        return SystemIO::Native::ToUtf8(path.GetString());
    }
    return SystemIO::Native::ToUtf8(text);
}

struct Closer {
    int fd;
    ~Closer() { Platform::Win32::CloseDescriptor(fd); }
};

}  // namespace

Reader::~Reader() {
    if (handler_) handler_->Release();
}

HRESULT Reader::putContentHandler(ISAXContentHandler* handler) {
    // The new reference is taken before the old one is dropped, so setting the same handler again
    // cannot destroy it.
    if (handler) handler->AddRef();
    if (handler_) handler_->Release();
    handler_ = handler;
    return S_OK;
}

HRESULT Reader::parseURL(const wchar_t* url) {
    if (!url) return E_INVALIDARG;
    const std::string path = FilePath(url);
    if (path.empty()) return E_INVALIDARG;
    const Closer file{Platform::Win32::OpenForReading(path.c_str())};
    if (file.fd < 0) return HRESULT_FROM_WIN32(2);  // ERROR_FILE_NOT_FOUND

    XML_Parser parser = XML_ParserCreateNS(nullptr, kSeparator);
    if (!parser) return E_OUTOFMEMORY;
    // A second reference keeps the handler alive through the parse even if a callback replaces it
    // on this reader.
    ISAXContentHandler* handler = handler_;
    if (handler) handler->AddRef();
    // Lives on the stack and is reached by the callbacks through the user data, so it must outlast
    // the parser's use.
    Session session(parser, handler);
    XML_SetUserData(parser, &session);
    XML_SetElementHandler(parser, &OnStartElement, &OnEndElement);
    XML_SetCharacterDataHandler(parser, &OnCharacters);
    XML_SetProcessingInstructionHandler(parser, &OnProcessingInstruction);
    XML_SetStartDoctypeDeclHandler(parser, &OnDoctype);
    XML_SetExternalEntityRefHandler(parser, &OnExternalEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(parser, &OnUnknownEncoding, nullptr);

    bool ok = !handler || SUCCEEDED(handler->startDocument());
    // The parse ends with a call of zero bytes marked as last; only then can expat report an
    // unclosed element or an empty file. Failures leave the loop instead of returning, so the
    // cleanup below always runs.
    for (bool last = false; ok && !last;) {
        void* buffer = XML_GetBuffer(parser, kBlockSize);
        if (!buffer) {
            ok = false;
            break;
        }
        size_t got = 0;
        if (!Platform::Win32::ReadAll(file.fd, buffer, kBlockSize, got)) {
            ok = false;
            break;
        }
        last = got == 0;
        ok = XML_ParseBuffer(parser, static_cast<int>(got), last) == XML_STATUS_OK &&
             !session.failed;
    }
    // Reached only by a parse without failure; a refusal here still fails the whole call.
    if (ok && handler) ok = SUCCEEDED(handler->endDocument());
    XML_ParserFree(parser);
    if (handler) handler->Release();
    return ok ? S_OK : E_FAIL;
}

}  // namespace XmlSax
