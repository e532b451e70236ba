/*
 * Converts a font record to and from the attributes of one XML element. Tables pair each attribute
 * name with a member of the record, and WriteXml and ReadXml both walk them, so a field listed
 * there is handled in both directions. Lists, OpenType entries and byte data have their own text
 * forms, made and parsed by the helpers here, and fields with special rules are handled outside
 * the tables. SaveToFile wraps a single record in a document of its own.
 */
#include "containers/fonts/font_tpk_info.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "containers/fonts/font_schema.h"
#include "foundation/strings/string_utils.h"
#include "foundation/text/conversions.h"
#include "xml/tree/document.h"
#include "xml/tree/node.h"
#include "xml/tree/xml_file.h"

namespace {

using WString = FontTpkInfo::WString;
using NString = WexoPlatform::WexoStringT<char>;
constexpr uint32_t kUtf8 = 65001;

// Pairs a name with a pointer to member, which lets one loop serve all fields of this type. Adding
// a row is enough to have a field both read and written.
struct TextField {
    const XmlNS::QName* name;
    WString FontTpkInfo::*field;
};

struct UnsignedField {
    const XmlNS::QName* name;
    uint32_t FontTpkInfo::*field;
};

// These rows share JoinIntList for writing with "Locales", which is left out only because it is
// parsed differently.
struct ListField {
    const XmlNS::QName* name;
    std::vector<int> FontTpkInfo::*field;
};

// "Paths" is not here: it is read only when present and written only when set.
const TextField kTextFields[] = {
    {&FontSchema::ShaID, &FontTpkInfo::ShaID},
    {&FontSchema::DefaultFamily, &FontTpkInfo::DefaultFamily},
    {&FontSchema::FamilyName, &FontTpkInfo::FamilyName},
    {&FontSchema::PreferredFamily, &FontTpkInfo::PreferredFamily},
    {&FontSchema::DefaultSubFamily, &FontTpkInfo::DefaultSubFamily},
    {&FontSchema::SubFamily, &FontTpkInfo::SubFamily},
    {&FontSchema::PreferredSubFamily, &FontTpkInfo::PreferredSubFamily},
    {&FontSchema::FullFontName, &FontTpkInfo::FullFontName},
    {&FontSchema::PostScriptFontName, &FontTpkInfo::PostScriptFontName},
    {&FontSchema::PostScriptWithStyleFontName, &FontTpkInfo::PostScriptWithStyleFontName},
    {&FontSchema::DefaultFamilyStandardized, &FontTpkInfo::DefaultFamilyStandardized},
    {&FontSchema::FamilyStandardized, &FontTpkInfo::FamilyStandardized},
    {&FontSchema::Version, &FontTpkInfo::Version},
    {&FontSchema::Designer, &FontTpkInfo::Designer},
    {&FontSchema::VendorURL, &FontTpkInfo::VendorURL},
    {&FontSchema::Copyrights, &FontTpkInfo::Copyrights},
    {&FontSchema::Trademark, &FontTpkInfo::Trademark},
    {&FontSchema::Manufacturer, &FontTpkInfo::Manufacturer},
    {&FontSchema::ProviderName, &FontTpkInfo::ProviderName},
    {&FontSchema::AssetURL, &FontTpkInfo::AssetURL},
    {&FontSchema::KeywordsAll, &FontTpkInfo::KeywordsAll},
    {&FontSchema::KeywordsBR, &FontTpkInfo::KeywordsBR},
    {&FontSchema::KeywordsCS, &FontTpkInfo::KeywordsCS},
    {&FontSchema::KeywordsCT, &FontTpkInfo::KeywordsCT},
    {&FontSchema::KeywordsCZ, &FontTpkInfo::KeywordsCZ},
    {&FontSchema::KeywordsDE, &FontTpkInfo::KeywordsDE},
    {&FontSchema::KeywordsEN, &FontTpkInfo::KeywordsEN},
    {&FontSchema::KeywordsES, &FontTpkInfo::KeywordsES},
    {&FontSchema::KeywordsFR, &FontTpkInfo::KeywordsFR},
    {&FontSchema::KeywordsIT, &FontTpkInfo::KeywordsIT},
    {&FontSchema::KeywordsJP, &FontTpkInfo::KeywordsJP},
    {&FontSchema::KeywordsNL, &FontTpkInfo::KeywordsNL},
    {&FontSchema::KeywordsPL, &FontTpkInfo::KeywordsPL},
    {&FontSchema::KeywordsRU, &FontTpkInfo::KeywordsRU},
    {&FontSchema::KeywordsSV, &FontTpkInfo::KeywordsSV},
    {&FontSchema::KeywordsTR, &FontTpkInfo::KeywordsTR},
    {&FontSchema::VariableAxes, &FontTpkInfo::VariableAxes},
};

// Written as plain decimal numbers and read with ReadUnsigned, flags such as Italic included.
const UnsignedField kUnsignedFields[] = {
    {&FontSchema::LevenshteinDistance, &FontTpkInfo::LevenshteinDistance},
    {&FontSchema::Tech, &FontTpkInfo::Tech},
    {&FontSchema::GdiPitchFamily, &FontTpkInfo::GdiPitchFamily},
    {&FontSchema::PvxFntWeight, &FontTpkInfo::PvxFntWeight},
    {&FontSchema::Weight, &FontTpkInfo::Weight},
    {&FontSchema::Width, &FontTpkInfo::Width},
    {&FontSchema::Italic, &FontTpkInfo::Italic},
    {&FontSchema::Oblique, &FontTpkInfo::Oblique},
    {&FontSchema::Embedding, &FontTpkInfo::Embedding},
    {&FontSchema::Symbol, &FontTpkInfo::Symbol},
    {&FontSchema::Vertical, &FontTpkInfo::Vertical},
    {&FontSchema::Variable, &FontTpkInfo::Variable},
};

// Read with ParseIntList; "Locales" is read apart, with _wtoi.
const ListField kListFields[] = {
    {&FontSchema::CodePageRange, &FontTpkInfo::CodePageRange},
    {&FontSchema::UnicodeRange, &FontTpkInfo::UnicodeRange},
    {&FontSchema::Panose, &FontTpkInfo::Panose},
};

// Number texts and key names, which are ASCII.
void AppendAscii(WString& text, const char* begin, const char* end) {
    // Widening by a plain cast is right only for ASCII, where the char value equals the wide
    // character.
    for (const char* p = begin; p != end; ++p) text += static_cast<wchar_t>(*p);
}

void SetText(XmlNS::Node* node, const XmlNS::QName& name, const WString& value) {
    node->SetAttribute(name, WexoUtils::String::WideToMultiByte(value.GetString(), kUtf8));
}

// A missing attribute and an empty one both give an empty text. A caller that must tell them apart
// has to ask the node itself, as ReadXml does for "Paths".
WString GetText(const XmlNS::Node* node, const XmlNS::QName& name) {
    const char* value = node->GetAttribute(name);
    if (value == nullptr || *value == 0) return WString();
    return WexoUtils::String::MultiByteToWide(value, -1, kUtf8);
}

// atoi, except that the values from INT_MAX to UINT32_MAX, which "%u" writes for the upper half
// of the range, read back as written instead of saturating at INT_MAX.
uint32_t ReadUnsigned(const char* value) {
    // "4294967295" saturates here at INT_MAX and is then read again in 64 bits as 4294967295. A
    // text of "-1" doesn't saturate and converts to the same value.
    const int number = WexoUtils::String::IntFromCString(value);
    if (number != INT_MAX) return static_cast<uint32_t>(number);
    const int64_t wide =
        WexoUtils::String::Int64FromString(WexoUtils::String::MultiByteToWide(value, -1, kUtf8));
    // Numbers beyond 32 bits keep the saturated result, so "5000000000" gives 2147483647.
    return wide <= static_cast<int64_t>(UINT32_MAX) ? static_cast<uint32_t>(wide) : INT_MAX;
}

// Joins fields with commas and entries with bars, as in "a,b,c|d,e,f".
NString OpenTypeText(const FontTpkInfo::OpenTypeSet& entries) {
    WString text;
    for (const auto& [first, second, third] : entries) {
        // Even an entry of three empty fields adds two commas, so the text is empty only before
        // the first entry.
        if (!text.IsEmpty()) text += L'|';
        text.AppendFormat(L"%s,%s,%s", first.GetString(), second.GetString(), third.GetString());
    }
    return WexoUtils::String::WideToMultiByte(text.GetString(), kUtf8);
}

// Fields past the third are ignored; missing ones are empty texts.
void ReadOpenType(const WString& text, FontTpkInfo::OpenTypeSet& entries) {
    for (const WString& piece : WexoUtils::String::Split(text.GetString(), L'|', false, true)) {
        // Empty fields are kept here, unlike empty entries above, because a field's position
        // decides its meaning: "a,,c" has an empty second field.
        std::vector<WString> fields =
            WexoUtils::String::Split(piece.GetString(), L',', false, false);
        // Pads to three fields but never cuts, so the indexing below is valid: "a,b" becomes "a",
        // "b" and an empty text.
        fields.resize(std::max<size_t>(fields.size(), 3));
        entries.emplace(fields[0], fields[1], fields[2]);
    }
}

// Writes two lower-case digits a byte, so 0x0A 0xFF becomes "0aff". Null and empty data both give
// an empty text.
NString HexText(const FontTpkInfo::Bytes* bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    NString text;
    if (bytes == nullptr || bytes->empty()) return text;
    // The exact length is known beforehand, so the digits are written straight into the string's
    // buffer.
    char* out = text.GetBufferSetLength(static_cast<int32_t>(bytes->size() * 2));
    for (const uint8_t byte : *bytes) {
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0x0F];
    }
    // The length is given explicitly, so the string need not search for a terminator, which the
    // loop didn't write.
    text.ReleaseBuffer(static_cast<int32_t>(bytes->size() * 2));
    return text;
}

// Two digits a byte; the end of the text stands in for a missing last digit.
std::shared_ptr<FontTpkInfo::Bytes> ReadHex(const WString& text) {
    const int32_t n = text.GetLength();
    auto bytes = std::make_shared<FontTpkInfo::Bytes>();
    bytes->reserve(static_cast<size_t>(n / 2));
    for (int32_t i = 0; i < n; i += 2) {
        const uint32_t high = HexDigitValue(text[i]);
        // 255 is also what HexDigitValue gives for a character that isn't a digit, so a lone "1"
        // ends as 0x1F0 with its low eight bits set, which is the byte 0xFF.
        const uint32_t low = i + 1 < n ? HexDigitValue(text[i + 1]) : 255;
        // The cast keeps the low eight bits of the combined value.
        bytes->push_back(static_cast<uint8_t>((high << 4) | low));
    }
    return bytes;
}

}  // namespace

// Gives "1033,1031" for the list {1033, 1031} and an empty text for an empty list.
WString JoinIntList(const std::vector<int>& list) {
    WString text;
    for (size_t i = 0; i < list.size(); ++i) {
        // Sixteen characters are enough for the longest int, "-2147483648" with 11. to_chars adds
        // no terminator, so the end pointer is passed on.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, list[i]).ptr;
        if (i > 0) text += L',';
        AppendAscii(text, digits, end);
    }
    return text;
}

// Appends to the list without clearing it, and skips empty pieces.
void ParseIntList(const wchar_t* text, std::vector<int>& list) {
    for (const WString& piece : WexoUtils::String::Split(text, L',', false, true)) {
        // Reads 64 bits and keeps the low 32, so "4294967295" becomes -1 instead of saturating.
        list.push_back(static_cast<int>(
            static_cast<uint32_t>(WexoUtils::String::Int64FromString(piece) & 0xFFFFFFFF)));
    }
}

// Returns 0 to 15 for a digit of either case and 255 for anything else, which can't be mistaken
// for a digit's value.
uint8_t HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return static_cast<uint8_t>(c - L'0');
    if (c >= L'A' && c <= L'F') return static_cast<uint8_t>(c - L'A' + 10);
    if (c >= L'a' && c <= L'f') return static_cast<uint8_t>(c - L'a' + 10);
    return 255;
}

// Compares field by field, and a later field counts only when the earlier ones are equal. Equal
// entries give false both ways, as an ordered container requires.
bool FontTpkInfo::OpenTypeLess::operator()(const OpenTypeEntry& a,
                                           const OpenTypeEntry& b) const noexcept {
    const int32_t first = std::get<0>(a).Compare(std::get<0>(b));
    if (first != 0) return first < 0;
    const int32_t second = std::get<1>(a).Compare(std::get<1>(b));
    if (second != 0) return second < 0;
    return std::get<2>(a).Compare(std::get<2>(b)) < 0;
}

FontTpkInfo::~FontTpkInfo() = default;

// The version is held in hundredths: 120 stands for 1.2.
int32_t FontTpkInfo::GetVersion() const { return MetadataVersion; }

// Formats two decimals and then drops one trailing zero at most: 120 gives "1.20" and then "1.2",
// 125 stays "1.25", and 100 becomes "1.0". to_chars ignores the locale, so the separator is always
// a point.
WString FontTpkInfo::GetVersionText() const {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, MetadataVersion / 100.0,
                                   std::chars_format::fixed, 2)
                         .ptr;
    WString text;
    AppendAscii(text, digits, end);
    if (text.EndsWith(L"0")) text.Truncate(text.GetLength() - 1);
    return text;
}

// The document identifier is derived from the bytes of font.xml, so changing what is written here,
// even just its format, changes the identifiers of newly committed packages. Only a null node
// makes it return false.
bool FontTpkInfo::WriteXml(ZipContainerImpl* /*engine*/, XmlNS::Node* node) const {
    if (node == nullptr) return false;
    node->SetAttribute(FontSchema::metadata_version,
                       WexoUtils::String::WideToMultiByte(GetVersionText().GetString(), kUtf8));
    for (const TextField& text : kTextFields) SetText(node, *text.name, this->*text.field);
    // An empty value leaves the attribute out, while the fields in the table are written even when
    // empty.
    if (!Paths.IsEmpty()) SetText(node, FontSchema::Paths, Paths);
    for (const UnsignedField& number : kUnsignedFields) {
        // The longest value has 10 digits. The last place is held back from to_chars for the
        // terminator added below.
        char digits[16];
        *std::to_chars(digits, digits + sizeof digits - 1, this->*number.field).ptr = 0;
        node->SetAttribute(*number.name, digits);
    }
    SetText(node, FontSchema::Locales, JoinIntList(Locales));
    for (const ListField& list : kListFields)
        SetText(node, *list.name, JoinIntList(this->*list.field));
    node->SetAttribute(FontSchema::OpenType, OpenTypeText(OpenType));
    // Goes through the lookup so that the attribute gets the listed spelling whatever case the key
    // has. Items without data are written as empty texts.
    for (const KeyedItem& item : KeyedData) {
        node->SetAttribute(FindFontMetadataKey(item.key.GetString()), HexText(item.data.get()));
    }
    return true;
}

// Expects a fresh record: text and number fields are overwritten, but lists, OpenType entries and
// keyed items are added to what is already there. The version attribute must be present, though
// its value isn't stored.
bool FontTpkInfo::ReadXml(const XmlNS::Node* node) {
    if (node == nullptr || node->GetAttribute(FontSchema::metadata_version) == nullptr)
        return false;
    for (const TextField& text : kTextFields) this->*text.field = GetText(node, *text.name);
    // An absent attribute leaves the member as it was.
    if (node->GetAttribute(FontSchema::Paths) != nullptr) Paths = GetText(node, FontSchema::Paths);
    for (const UnsignedField& number : kUnsignedFields) {
        this->*number.field = ReadUnsigned(node->GetAttribute(*number.name));
    }
    const WString locales = GetText(node, FontSchema::Locales);
    // Empty pieces are skipped, so "1033,,1031" gives two locales.
    for (const WString& piece : WexoUtils::String::Split(locales.GetString(), L',', false, true)) {
        Locales.push_back(WexoUtils::String::IntFromString(piece));
    }
    for (const ListField& list : kListFields) {
        ParseIntList(GetText(node, *list.name).GetString(), this->*list.field);
    }
    ReadOpenType(GetText(node, FontSchema::OpenType), OpenType);
    // Adds an item for every listed key, with null data when the attribute is missing or empty, so
    // the position of an item follows the key list.
    for (const XmlNS::QName* key : FontMetadataKeys()) {
        // Key names are ASCII, the same in every ANSI code page.
        WString name;
        AppendAscii(name, key->local, key->local + std::strlen(key->local));
        const WString text = GetText(node, FindFontMetadataKey(name.GetString()));
        // The name is moved only now, after the lookup above has used it.
        KeyedData.push_back({std::move(name), text.IsEmpty() ? nullptr : ReadHex(text)});
    }
    return true;
}

// Builds a "fonts" root with one "font" child, the same element that WriteXml fills in for a
// package. The result is that of the file save.
bool FontTpkInfo::SaveToFile(const WString& path) const {
    auto document = std::make_unique<XmlNS::Document>(new XmlNS::Node(nullptr, FontSchema::fonts));
    if (!WriteXml(nullptr, document->root->AddChild(FontSchema::font))) return false;
    return XmlNS::Document::ToXmlFile(document)->SaveFile(path.GetString());
}

// Returns a new object made by the copy constructor and owned by the caller.
std::unique_ptr<FontTpkInfo> FontTpkInfo::Clone() const {
    return std::make_unique<FontTpkInfo>(*this);
}
