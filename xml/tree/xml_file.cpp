#include "xml/tree/xml_file.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/io/file.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"
#include "platform/win/file_api.h"
#include "platform/win/file_system.h"
#include "platform/win/utf8.h"

namespace Wexo {

namespace {

using WString = XmlFile::WString;
using NString = XmlFile::NString;

constexpr const char* kAnyValue = "<>";

// The text up to its first NUL, with CR LF and then every lone CR made LF, rewritten in place
// (it can only shrink); answers its new size.
size_t NormalizeLineEnds(char* data, size_t size) {
    if (size == 0) return 0;
    const char* in = data;
    const char* const end = data + ::strnlen(data, size);
    char* out = data;
    while (const auto* cr =
               static_cast<const char*>(std::memchr(in, '\r', static_cast<size_t>(end - in)))) {
        std::memmove(out, in, static_cast<size_t>(cr - in));
        out += cr - in;
        *out++ = '\n';
        in = cr + 1;
        if (in < end && *in == '\n') ++in;
    }
    std::memmove(out, in, static_cast<size_t>(end - in));
    return static_cast<size_t>((out - data) + (end - in));
}

void Fail(TiXmlDocument& document, int error) {
    document.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

// Creating an expat parser costs more than checking a small document, so each thread keeps one
// and resets it before each use: a reset drops the handlers, the state, the entities and the hash
// salt of the document before. Each document gets a fresh salt from the thread's generator, which
// was seeded once from the system's random source: left unset, expat would ask the system for
// one at every parse. A check that starts while the thread's parser is taken has one of its own.
class ReusedParser {
public:
    ReusedParser() {
        Slot& slot = ThreadSlot();
        if (slot.busy) {
            parser_ = XML_ParserCreate("UTF-8");
            slot.SetSalt(parser_);
            return;
        }
        // The reset copies no encoding name that could fail to allocate unnoticed: the encoding
        // is set apart, and a parser that cannot take it is replaced.
        if (slot.parser && (!XML_ParserReset(slot.parser, nullptr) ||
                            XML_SetEncoding(slot.parser, "UTF-8") != XML_STATUS_OK)) {
            XML_ParserFree(slot.parser);
            slot.parser = nullptr;
        }
        if (!slot.parser) slot.parser = XML_ParserCreate("UTF-8");
        if (!slot.parser) return;
        slot.SetSalt(slot.parser);
        slot.busy = true;
        parser_ = slot.parser;
        owned_ = false;
    }
    ~ReusedParser() {
        if (owned_) {
            if (parser_) XML_ParserFree(parser_);
        } else {
            ThreadSlot().busy = false;
        }
    }
    ReusedParser(const ReusedParser&) = delete;
    ReusedParser& operator=(const ReusedParser&) = delete;

    XML_Parser Get() const { return parser_; }

private:
    struct Slot {
        XML_Parser parser = nullptr;
        bool busy = false;
        // Without a random source the salts are left to expat.
        bool seeded = false;
        std::mt19937_64 salts;

        Slot() {
            try {
                std::random_device source;
                std::seed_seq seed{source(), source(), source(), source(),
                                   source(), source(), source(), source()};
                salts.seed(seed);
                seeded = true;
            } catch (const std::exception&) {
            }
        }
        ~Slot() {
            if (parser) XML_ParserFree(parser);
        }
        // Before the parse starts; 0 would mean "none set" to expat.
        void SetSalt(XML_Parser target) {
            if (!target || !seeded) return;
            unsigned long salt = 0;
            while (salt == 0) salt = static_cast<unsigned long>(salts());
            XML_SetHashSalt(target, salt);
        }
    };
    static Slot& ThreadSlot() {
        thread_local Slot slot;
        return slot;
    }

    XML_Parser parser_ = nullptr;
    bool owned_ = true;
};

// TinyXML reads much that is no XML (a second root dropped, "<" inside a value, undefined
// entities, broken UTF-8 that swallows the markup after it) and stops without a word inside an
// internal subset. So expat judges the text first, as UTF-8 whatever it declares; TinyXML only
// reads what expat found well-formed.
class WellFormedness {
public:
    // The TinyXML error that refuses the text, or TIXML_NO_ERROR.
    int Check(std::string_view text) {
        ReusedParser lease;
        XML_Parser parser = lease.Get();
        if (!parser) return TiXmlBase::TIXML_ERROR;
        parser_ = parser;
        text_ = text;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &OnStartElement, &OnEndElement);
        XML_SetDoctypeDeclHandler(parser, &OnStartDoctype, &OnEndDoctype);
        XML_SetXmlDeclHandler(parser, &OnXmlDecl);
        XML_SetCommentHandler(parser, &OnComment);
        XML_SetProcessingInstructionHandler(parser, &OnProcessingInstruction);
        XML_SetEntityDeclHandler(parser, &OnEntityDecl);
        XML_SetSkippedEntityHandler(parser, &OnSkippedEntity);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        int error = TiXmlBase::TIXML_NO_ERROR;
        // Expat copies what it is given into its own buffer: slices keep that buffer small and
        // reused instead of as large as the text.
        constexpr size_t kSlice = 64 * 1024;
        for (size_t at = 0;;) {
            const size_t length = std::min(text.size() - at, kSlice);
            const bool last = at + length == text.size();
            if (XML_Parse(parser, text.data() + at, static_cast<int>(length), last) !=
                XML_STATUS_OK) {
                error = refusal_ != TiXmlBase::TIXML_NO_ERROR ? refusal_
                                                              : FromExpat(XML_GetErrorCode(parser));
                break;
            }
            at += length;
            if (last) break;
        }
        return error;
    }

    // The text TinyXML is to read. Markup it cannot read whole, since it stops at the first ">"
    // (a document type declaration with an internal subset, a processing instruction holding
    // ">"), and instructions it would take for the XML declaration are cut out; the rest
    // stays, to be written back.
    std::string_view Readable(std::string_view text, std::string& cut) const {
        if (cuts_.empty()) return text;
        cut.reserve(text.size());
        size_t at = 0;
        for (const auto& [begin, end] : cuts_) {
            cut.append(text.substr(at, begin - at));
            at = end;
        }
        cut.append(text.substr(at));
        return cut;
    }

private:
    static int FromExpat(XML_Error code) {
        switch (code) {
            case XML_ERROR_NO_ELEMENTS:
                return TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY;
            case XML_ERROR_TAG_MISMATCH:
                return TiXmlBase::TIXML_ERROR_READING_END_TAG;
            case XML_ERROR_DUPLICATE_ATTRIBUTE:
                return TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES;
            case XML_ERROR_MISPLACED_XML_PI:
            case XML_ERROR_XML_DECL:
            case XML_ERROR_UNKNOWN_ENCODING:
            case XML_ERROR_INCORRECT_ENCODING:
                return TiXmlBase::TIXML_ERROR_PARSING_DECLARATION;
            case XML_ERROR_UNDEFINED_ENTITY:
            case XML_ERROR_BAD_CHAR_REF:
            case XML_ERROR_BINARY_ENTITY_REF:
            case XML_ERROR_RECURSIVE_ENTITY_REF:
                return TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE;
            case XML_ERROR_INVALID_TOKEN:
            case XML_ERROR_PARTIAL_CHAR:
                return TiXmlBase::TIXML_ERROR;
            default:
                return TiXmlBase::TIXML_ERROR_PARSING_ELEMENT;
        }
    }

    static WellFormedness& Of(void* data) { return *static_cast<WellFormedness*>(data); }

    void Refuse(int error) {
        if (refusal_ == TiXmlBase::TIXML_NO_ERROR) refusal_ = error;
        XML_StopParser(parser_, XML_FALSE);
    }

    // TinyXML recurses once per element level and looks up every attribute among those before
    // it. It reads no element that expat does not report (markup it would read otherwise is cut
    // out), so expat's element depth bounds its recursion.
    static void XMLCALL OnStartElement(void* data, const XML_Char*, const XML_Char** pairs) {
        WellFormedness& self = Of(data);
        if (++self.depth_ > kMaxXmlDepth)
            return self.Refuse(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
        size_t count = 0;
        while (pairs[2 * count]) ++count;
        if (count > kMaxXmlAttributes) self.Refuse(TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES);
    }
    static void XMLCALL OnEndElement(void* data, const XML_Char*) { --Of(data).depth_; }

    size_t EventEnd() const {
        return static_cast<size_t>(XML_GetCurrentByteIndex(parser_) +
                                   XML_GetCurrentByteCount(parser_));
    }

    // Markup from `begin` to the current event's end, cut when ">" stands before its end.
    void CutUnlessWhole(size_t begin) {
        const size_t end = EventEnd();
        if (begin < end && end <= text_.size() && text_.find('>', begin) + 1 < end)
            cuts_.emplace_back(begin, end);
    }

    // Expat reports the declaration once its subset opens, so its start is found after the
    // markup before it, where nothing else but white space may stand.
    void MarkupBeforeDoctype() {
        if (!doctype_) prologEnd_ = EventEnd();
    }
    static void XMLCALL OnXmlDecl(void* data, const XML_Char*, const XML_Char*, int) {
        Of(data).MarkupBeforeDoctype();
    }
    static void XMLCALL OnComment(void* data, const XML_Char*) { Of(data).MarkupBeforeDoctype(); }
    static void XMLCALL OnProcessingInstruction(void* data, const XML_Char* target,
                                                const XML_Char*) {
        WellFormedness& self = Of(data);
        self.MarkupBeforeDoctype();
        // Inside an internal subset it goes with the declaration.
        if (self.inDoctype_) return;
        const size_t begin = static_cast<size_t>(XML_GetCurrentByteIndex(self.parser_));
        // TinyXML takes any "<?xml" for the XML declaration and writes an empty one back.
        const auto folds = [target](int i, char c) { return (target[i] | 0x20) == c; };
        if (folds(0, 'x') && folds(1, 'm') && folds(2, 'l'))
            self.cuts_.emplace_back(begin, self.EventEnd());
        else
            self.CutUnlessWhole(begin);
    }
    static void XMLCALL OnStartDoctype(void* data, const XML_Char*, const XML_Char*,
                                       const XML_Char*, int) {
        Of(data).doctype_ = Of(data).inDoctype_ = true;
    }
    static void XMLCALL OnEndDoctype(void* data) {
        WellFormedness& self = Of(data);
        self.inDoctype_ = false;
        self.CutUnlessWhole(self.text_.find("<!DOCTYPE", self.prologEnd_));
    }

    // Entities are never expanded, so a text that declares one, or uses one declared in a
    // subset that is not read, is refused rather than read with the reference as text.
    static void XMLCALL OnEntityDecl(void* data, const XML_Char*, int parameterEntity,
                                     const XML_Char*, int, const XML_Char*, const XML_Char*,
                                     const XML_Char*, const XML_Char*) {
        if (!parameterEntity) Of(data).Refuse(TiXmlBase::TIXML_ERROR_PARSING_UNKNOWN);
    }

    static void XMLCALL OnSkippedEntity(void* data, const XML_Char*, int parameterEntity) {
        if (!parameterEntity) Of(data).Refuse(TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE);
    }

    XML_Parser parser_ = nullptr;
    int refusal_ = TiXmlBase::TIXML_NO_ERROR;
    std::string_view text_;
    int depth_ = 0;
    bool doctype_ = false, inDoctype_ = false;
    size_t prologEnd_ = 0;
    std::vector<std::pair<size_t, size_t>> cuts_;
};

// XML 1.0 cannot carry the other C0 controls, U+FFFE, U+FFFF or surrogates, not even as
// references: a reader refuses the whole file for one of them. Each such character, and each
// broken UTF-8 sequence, is written as U+FFFD.
bool IsXmlChar(const Platform::Win32::Utf8Char& c) {
    if (!c.valid || c.c == 0xFFFE || c.c == 0xFFFF) return false;
    return c.c >= 0x20 || c.c == '\t' || c.c == '\n' || c.c == '\r';
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// Tab, LF and CR become references, as TinyXML writes them, so attribute values keep them.
void AppendEscaped(std::string& out, const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t left = text.size(); left > 0;) {
        const Platform::Win32::Utf8Char c = Platform::Win32::DecodeUtf8Char(p, left);
        switch (IsXmlChar(c) ? c.c : 0xFFFD) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
                out += "&#x09;";
                break;
            case '\n':
                out += "&#x0A;";
                break;
            case '\r':
                out += "&#x0D;";
                break;
            case 0xFFFD:
                out += kReplacement;
                break;
            default:
                out.append(reinterpret_cast<const char*>(p), c.length);
        }
        p += c.length;
        left -= c.length;
    }
}

// "]]>" would end the section early, so it is split across two.
void AppendCData(std::string& out, const std::string& text) {
    out += "<![CDATA[";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const Platform::Win32::Utf8Char c = Platform::Win32::DecodeUtf8Char(p + i, text.size() - i);
        if (!IsXmlChar(c)) {
            out += kReplacement;
        } else if (text.compare(i, 3, "]]>") == 0) {
            out += "]]]]><![CDATA[>";
            i += 3;
            continue;
        } else {
            out.append(text, i, c.length);
        }
        i += c.length;
    }
    out += "]]>";
}

// TinyXML's layout (a line per node, four spaces per level), except inside an element that
// holds text beside other nodes: white space added there would join its text on the next read,
// so such an element is written as it stands.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void Document(const TiXmlDocument& document) {
        for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
            Node(*node, 0, false);
            out_ += '\n';
        }
    }

private:
    void Indent(int depth) { out_.append(static_cast<size_t>(depth) * 4, ' '); }

    static bool IsMixed(const TiXmlElement& element) {
        if (element.FirstChild() == element.LastChild()) return false;
        for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
            if (child->ToText()) return true;
        return false;
    }

    void Node(const TiXmlNode& node, int depth, bool asIs) {
        if (const TiXmlElement* element = node.ToElement()) {
            Element(*element, depth, asIs);
        } else if (const TiXmlText* text = node.ToText()) {
            if (!text->CDATA()) {
                AppendEscaped(out_, text->ValueStr());
            } else if (asIs) {
                AppendCData(out_, text->ValueStr());
            } else {
                out_ += '\n';
                Indent(depth);
                AppendCData(out_, text->ValueStr());
                out_ += '\n';
            }
        } else if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
            out_ += "<?xml ";
            Pseudo("version", declaration->Version());
            Pseudo("encoding", declaration->Encoding());
            Pseudo("standalone", declaration->Standalone());
            out_ += "?>";
        } else {
            if (!asIs) Indent(depth);
            out_ += node.ToComment() ? "<!--" : "<";
            out_ += node.ValueStr();
            out_ += node.ToComment() ? "-->" : ">";
        }
    }

    void Pseudo(const char* name, const char* value) {
        if (!value || !*value) return;
        out_ += name;
        out_ += "=\"";
        AppendEscaped(out_, value);
        out_ += "\" ";
    }

    void Element(const TiXmlElement& element, int depth, bool asIs) {
        if (!asIs) Indent(depth);
        out_ += '<';
        out_ += element.ValueStr();
        for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
            out_ += ' ';
            // Quoted as TinyXML quotes it; the quote is escaped either way.
            const char quote = a->ValueStr().find('"') == std::string::npos ? '"' : '\'';
            out_ += a->NameTStr();
            out_ += '=';
            out_ += quote;
            AppendEscaped(out_, a->ValueStr());
            out_ += quote;
        }
        const TiXmlNode* first = element.FirstChild();
        if (!first) {
            out_ += " />";
            return;
        }
        out_ += '>';
        asIs = asIs || IsMixed(element);
        if (first == element.LastChild() && first->ToText()) {
            Node(*first, depth + 1, asIs);
        } else {
            for (const TiXmlNode* child = first; child; child = child->NextSibling()) {
                if (!asIs && !child->ToText()) out_ += '\n';
                Node(*child, depth + 1, asIs);
            }
            if (!asIs) {
                out_ += '\n';
                Indent(depth);
            }
        }
        out_ += "</";
        out_ += element.ValueStr();
        out_ += '>';
    }

    std::string& out_;
};

NString ToUtf8(const WString& text) {
    return WexoUtils::String::WideToMultiByte(text.GetString(), CP_UTF8);
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The file's bytes, the buffer grown with what the reads deliver, never by a size asked of the
// file; the TinyXML error for a failed or empty read.
int ReadWhole(FILE* file, std::string& bytes) {
    if (!file) return TiXmlBase::TIXML_ERROR_OPENING_FILE;
    try {
        char block[65536];
        for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.append(block, got);
    } catch (const std::bad_alloc&) {
        return TiXmlBase::TIXML_ERROR_OPENING_FILE;
    }
    if (std::ferror(file)) return TiXmlBase::TIXML_ERROR_OPENING_FILE;
    return bytes.empty() ? TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY : TiXmlBase::TIXML_NO_ERROR;
}

}  // namespace

std::vector<WString> TokenizeQuoted(const wchar_t* text, const wchar_t* delimiters) {
    std::vector<WString> tokens;
    if (!text) return tokens;
    if (!delimiters) delimiters = L"";
    WString token;
    wchar_t quote = 0;
    for (const wchar_t* p = text; *p; ++p) {
        if (quote) {
            if (*p == quote) quote = 0;
        } else if (*p == L'\'' || *p == L'"') {
            quote = *p;
        } else if (std::wcschr(delimiters, *p)) {
            if (!token.IsEmpty()) tokens.push_back(token);
            token.Empty();
            continue;
        }
        token += *p;
    }
    if (!token.IsEmpty()) tokens.push_back(token);
    return tokens;
}

XmlFile::XmlFile() = default;

XmlFile::XmlFile(const char* text) {
    if (text) Parse(text);
}

XmlFile::XmlFile(const wchar_t* path) {
    if (!path) return;
    const std::string native = SystemIO::Native::ToUtf8(path);
    Platform::Win32::EntryStatus status;
    // A missing file is no error; anything else that is no readable regular file (a folder
    // reads as one huge file, a pipe may never end) is a failed open.
    if (!Platform::Win32::StatusOf(native.c_str(), true, status)) return;
    FilePtr file = status.kind == Platform::Win32::EntryKind::File
                       ? FilePtr(std::fopen(native.c_str(), "rbe"))
                       : nullptr;
    document.Clear();
    std::string bytes;
    if (const int error = ReadWhole(file.get(), bytes)) {
        Fail(document, error);
        return;
    }
    bytes.resize(NormalizeLineEnds(bytes.data(), bytes.size()));
    Parse(bytes, TIXML_DEFAULT_ENCODING);
}

XmlFile::~XmlFile() = default;

// The text's data ends in a NUL, as TinyXML needs. Running out of memory on the way is a failed
// read, never an empty success.
void XmlFile::Parse(std::string_view text, TiXmlEncoding encoding) {
    // Text is kept as stored: TinyXML condenses white space unless told otherwise, for the
    // whole process. White space alone between nodes is still no text node, so indentation
    // does not become text.
    static const bool kKeepWhiteSpace = (TiXmlBase::SetCondenseWhiteSpace(false), true);
    (void)kKeepWhiteSpace;
    try {
        WellFormedness check;
        if (const int error = check.Check(text)) return Fail(document, error);
        std::string cut;
        const std::string_view readable = check.Readable(text, cut);
        // TinyXML notes the mark only when it detects the encoding, and writes it back then.
        byteOrderMark_ =
            encoding == TIXML_ENCODING_UNKNOWN && readable.substr(0, 3) == "\xEF\xBB\xBF";
        // Nothing reads where in the text a node stood: TinyXML notes no row and column when
        // the tab size is 0, which spares it a count over the text for every node.
        document.SetTabSize(0);
        document.Parse(readable.data(), nullptr, encoding);
    } catch (...) {
        document = TiXmlDocument();
        return Fail(document, TiXmlBase::TIXML_ERROR);
    }
    // Well-formed text that TinyXML still reads no root from (a name it does not take, a
    // processing instruction holding ">") must not look like an empty success.
    if (!document.Error() && !document.RootElement()) {
        document.Clear();
        Fail(document, TiXmlBase::TIXML_ERROR_PARSING_UNKNOWN);
    }
}

void XmlFile::AddDeclaration() { document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "")); }

bool XmlFile::SaveFile(const wchar_t* path) const {
    if (!path) return false;
    // TinyXML prints into memory first (its own bytes, byte-order mark included), so the file is
    // replaced whole and a failed write leaves the old one.
    std::string text;
    try {
        if (byteOrderMark_) text = "\xEF\xBB\xBF";
        Writer(text).Document(document);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return SystemIO::File::ReplaceContents(path, text.data(), text.size());
}

bool XmlFile::SaveToStream(WexoUtils::Stream stream) const {
    if (!stream) return false;
    const WString temp = SystemIO::Path::GetTempFileName(nullptr);
    if (temp.IsEmpty()) return false;
    bool ok = SaveFile(temp);
    if (ok) {
        WexoUtils::Stream file = WexoUtils::FileStream::OpenForRead(temp);
        ok = file && file.CopyTo(stream, nullptr);
    }
    ::DeleteFileW(temp);
    return ok;
}

std::unique_ptr<XmlFile> XmlFile::LoadFromStream(WexoUtils::Stream stream) {
    if (!stream) return nullptr;
    std::vector<unsigned char> bytes;
    if (!stream.CopyToStream(WexoUtils::MemStream::CreateOnVector(&bytes))) return nullptr;
    stream = WexoUtils::Stream();
    auto file = std::make_unique<XmlFile>();
    const size_t size = NormalizeLineEnds(reinterpret_cast<char*>(bytes.data()), bytes.size());
    try {
        bytes.resize(size);
        bytes.push_back('\0');
    } catch (const std::bad_alloc&) {
        Fail(file->document, TiXmlBase::TIXML_ERROR);
        return file;
    }
    file->Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), size));
    return file;
}

WString XmlFile::SegmentName(const WString& segment) {
    const int32_t bracket = segment.Find(L'[');
    return bracket < 0 ? segment : segment.Left(bracket);
}

XmlFile::Predicates XmlFile::ParsePredicates(const WString& segment) {
    Predicates predicates;
    std::vector<WString> tokens = TokenizeQuoted(segment, L"[]");
    for (size_t i = 1; i < tokens.size(); ++i) {
        const WString& token = tokens[i];
        const int32_t p = token.Find(L'=');
        if (p < 0) {
            predicates.insert_or_assign(ToUtf8(token.Mid(1)), NString(kAnyValue));
            continue;
        }
        // The value sits between the quotes after "="; an unquoted or cut value is empty.
        const int32_t valueLength = token.GetLength() - p - 3;
        const WString value = valueLength > 0 ? token.Mid(p + 2, valueLength) : WString();
        predicates.insert_or_assign(ToUtf8(p > 1 ? token.Mid(1, p - 1) : WString()), ToUtf8(value));
    }
    return predicates;
}

TiXmlElement* XmlFile::GetOrCreateChild(TiXmlNode* node, const WString& segment) {
    const NString name = ToUtf8(SegmentName(segment));
    const Predicates predicates = ParsePredicates(segment);
    for (TiXmlNode* child = node->FirstChild(name.GetString()); child;
         child = child->NextSibling(name.GetString())) {
        TiXmlElement* element = child->ToElement();
        if (!element) continue;
        bool matches = true;
        for (const auto& [attribute, value] : predicates) {
            const char* actual = element->Attribute(attribute.GetString());
            if (!actual || (value != kAnyValue && value != actual)) {
                matches = false;
                break;
            }
        }
        if (matches) return element;
    }
    auto* element = new TiXmlElement(name.GetString());
    node->LinkEndChild(element);
    for (const auto& [attribute, value] : predicates)
        element->SetAttribute(attribute.GetString(), value == kAnyValue ? "" : value.GetString());
    return element;
}

TiXmlElement* XmlFile::GetOrCreateElement(const wchar_t* path) {
    if (!path) return nullptr;
    const WString text(path);
    if (text.GetLength() < 2 || text[0] != L'/' || text[text.GetLength() - 1] == L'/')
        return nullptr;
    const std::vector<WString> segments = TokenizeQuoted(path, L"/");
    // Checked whole first, so a malformed path leaves the document as it was.
    for (const WString& segment : segments) {
        if (SegmentName(segment).IsEmpty()) return nullptr;
        for (const auto& [attribute, value] : ParsePredicates(segment))
            if (attribute.IsEmpty()) return nullptr;
    }
    TiXmlNode* node = &document;
    for (const WString& segment : segments) node = GetOrCreateChild(node, segment);
    return node ? node->ToElement() : nullptr;
}

}  // namespace Wexo
