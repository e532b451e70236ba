#include "xml/tree/xml_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/io/file.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/text/conversions.h"
#include "platform/markup_depth.h"
#include "platform/win/codepage.h"
#include "platform/win/file_api.h"
#include "platform/win/utf8.h"

namespace Wexo {

namespace {

using WString = XmlFile::WString;
using NString = XmlFile::NString;

constexpr const char* kAnyValue = "<>";

// TinyXML reading UTF-8 takes a lead byte's length on trust, so a broken sequence swallows the
// markup after it ("<", "&") and every later print changes the text again.
bool IsValidUtf8(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t left = std::strlen(text); left > 0;) {
        const Platform::Win32::Utf8Char decoded = Platform::Win32::DecodeUtf8Char(p, left);
        if (!decoded.valid) return false;
        p += decoded.length;
        left -= decoded.length;
    }
    return true;
}

// The text up to its first NUL, with CR LF and then every lone CR made LF.
std::string NormalizeLineEnds(const char* data, size_t size) {
    size = ::strnlen(data, size);
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\r') {
            text += data[i];
        } else {
            text += '\n';
            if (i + 1 < size && data[i + 1] == '\n') ++i;
        }
    }
    return text;
}

NString ToUtf8(const WString& text) {
    return WexoUtils::String::WideToMultiByte(text.GetString(), CP_UTF8);
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr OpenFile(const wchar_t* path, const char* mode) {
    if (!path) return nullptr;
    return FilePtr(std::fopen(SystemIO::Native::ToUtf8(path).c_str(), mode));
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
    if (!text) return;
    if (!IsValidUtf8(text)) {
        document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return;
    }
    Parse(text, TIXML_ENCODING_UTF8);
}

XmlFile::XmlFile(const wchar_t* path) {
    FilePtr file = OpenFile(path, "rbe");
    if (!file) return;
    document.Clear();
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return;
    }
    if (size == 0) {
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return;
    }
    Parse(NormalizeLineEnds(bytes.data(), bytes.size()).c_str(), TIXML_DEFAULT_ENCODING);
}

XmlFile::~XmlFile() = default;

void XmlFile::Parse(const char* text, TiXmlEncoding encoding) {
    if (Platform::MarkupNestsDeeperThan(text, kMaxXmlDepth)) {
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return;
    }
    try {
        document.Parse(text, nullptr, encoding);
    } catch (...) {
        document = TiXmlDocument();
    }
}

void XmlFile::AddDeclaration() { document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "")); }

bool XmlFile::SaveFile(const wchar_t* path) const {
    if (!path) return false;
    // TinyXML prints into memory first (its own bytes, byte-order mark included), so the file is
    // replaced whole and a failed write leaves the old one.
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = ::open_memstream(&text, &size);
    if (!memory) return false;
    const bool printed = document.SaveFile(memory);
    const bool closed = std::fclose(memory) == 0;
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return printed && closed && SystemIO::File::ReplaceContents(path, text, size);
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
    const std::string text =
        NormalizeLineEnds(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::make_unique<XmlFile>(text.c_str());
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
        predicates.insert_or_assign(ToUtf8(p > 1 ? token.Mid(1, p - 1) : WString()),
                                    ToUtf8(value));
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
