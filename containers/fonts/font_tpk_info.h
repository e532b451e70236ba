// One font of a font package: its naming texts, classification numbers, coverage lists, keywords,
// OpenType triples and named byte-data items, read from and written to a "font" element of
// font.xml, plus the list and hexadecimal conversions the format uses.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "foundation/core/guid.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

class ZipContainerImpl;

namespace XmlNS {
class Node;
}

// "1,2,3"; the empty text for an empty list.
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> JoinIntList(const std::vector<int>& list);
// Appends the non-empty pieces between commas, each read as _wtoi64 and cut to 32 bits.
WEXO_EXPORT void ParseIntList(const wchar_t* text, std::vector<int>& list);
// 0..15 for a hexadecimal digit of either case, 255 for any other character.
WEXO_EXPORT uint8_t HexDigitValue(wchar_t c);

class WEXO_EXPORT FontTpkInfo {
public:
    using WString = WexoPlatform::WexoStringT<wchar_t>;
    using Bytes = std::vector<uint8_t>;
    // Null data: the key is known but carries no bytes.
    struct KeyedItem {
        WString key;
        std::shared_ptr<Bytes> data;
    };
    // An OpenType entry as three texts, ordered text by text in UTF-16 code units.
    using OpenTypeEntry = std::tuple<WString, WString, WString>;
    // Spelled out: the tuple's own comparison would reach the texts' pointer conversion.
    struct OpenTypeLess {
        bool operator()(const OpenTypeEntry& a, const OpenTypeEntry& b) const noexcept;
    };
    using OpenTypeSet = std::set<OpenTypeEntry, OpenTypeLess>;

    FontTpkInfo() = default;
    // Texts share their buffers and keyed items their byte vectors with the source.
    FontTpkInfo(const FontTpkInfo& other) = default;
    FontTpkInfo& operator=(const FontTpkInfo& other) = default;
    virtual ~FontTpkInfo();

    virtual int32_t GetVersion() const;
    // The version in hundredths as "%.2f" with one trailing "0" dropped: 120 gives "1.2".
    virtual WString GetVersionText() const;
    // Sets every field as an attribute of the "font" element; the engine is not consulted.
    virtual bool WriteXml(ZipContainerImpl* engine, XmlNS::Node* node) const;
    // A font.xml holding this record alone; false when the file cannot be written.
    virtual bool SaveToFile(const WString& path) const;
    // False, the record unchanged, for a null element or one without "metadata-version". Lists
    // and the set are appended to, so it is meant for a new record.
    virtual bool ReadXml(const XmlNS::Node* node);
    virtual std::unique_ptr<FontTpkInfo> Clone() const;

    // Hundredths; the value in a file is never taken over.
    int32_t MetadataVersion = 120;
    // Not stored in the record's element; a package commit derives its identifiers from it.
    WexoUtils::Guid Identifier;

    WString ShaID;
    WString DefaultFamily;
    WString FamilyName;
    WString PreferredFamily;
    WString DefaultSubFamily;
    WString SubFamily;
    WString PreferredSubFamily;
    WString FullFontName;
    WString PostScriptFontName;
    WString PostScriptWithStyleFontName;
    WString DefaultFamilyStandardized;
    WString FamilyStandardized;
    WString ProviderName;
    std::vector<int> Locales;
    uint32_t LevenshteinDistance = 0;
    WString Version;
    uint32_t Tech = 0;
    uint32_t GdiPitchFamily = 0;
    uint32_t PvxFntWeight = 0;
    uint32_t Weight = 0;
    uint32_t Width = 0;
    uint32_t Italic = 0;
    uint32_t Oblique = 0;
    uint32_t Embedding = 0;
    WString Designer;
    WString VendorURL;
    WString Copyrights;
    WString Trademark;
    WString Manufacturer;
    std::vector<int> CodePageRange;
    std::vector<int> UnicodeRange;
    std::vector<int> Panose;
    uint32_t Symbol = 0;
    uint32_t Vertical = 0;
    uint32_t Variable = 0;
    WString AssetURL;
    WString KeywordsAll;
    WString KeywordsBR;
    WString KeywordsCS;
    WString KeywordsCT;
    WString KeywordsCZ;
    WString KeywordsDE;
    WString KeywordsEN;
    WString KeywordsES;
    WString KeywordsFR;
    WString KeywordsIT;
    WString KeywordsJP;
    WString KeywordsNL;
    WString KeywordsPL;
    WString KeywordsRU;
    WString KeywordsSV;
    WString KeywordsTR;
    OpenTypeSet OpenType;
    // In the order added; a read gives one item per metadata key, in the keys' order.
    std::vector<KeyedItem> KeyedData;
    WString VariableAxes;
    // Written only when not empty, so a package read and committed keeps it.
    WString Paths;
};
