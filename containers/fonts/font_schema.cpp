/*
 * Defines the names used in font.xml and looks up font metadata keys by name. The qualified names
 * all point at the one Namespace object, and the key list in turn points at the first group of
 * names, so nothing here is copied until a lookup returns its result. A lookup walks that list in
 * order, compares names without regard to ASCII case and falls back to the Error name.
 */
#include "containers/fonts/font_schema.h"

#include <cstdint>

namespace FontSchema {

// The names below store this object's address, so it has to outlive them and each copy made of
// them.
const XmlNS::Namespace Namespace{"", "urn:basko:namespaces:tpk:xmlns:font"};

// The metadata keys come first. A new one also needs an entry in FontMetadataKeys, or lookups will
// not find it and records will not read it.
const XmlNS::QName DBFamily{&Namespace, "DBFamily"};
const XmlNS::QName DBStandard{&Namespace, "DBStandard"};
const XmlNS::QName DBSymbol{&Namespace, "DBSymbol"};
const XmlNS::QName DBSample{&Namespace, "DBSample"};
const XmlNS::QName DBAlphaLC{&Namespace, "DBAlphaLC"};
const XmlNS::QName DBAlphaUC{&Namespace, "DBAlphaUC"};
const XmlNS::QName DBDigits{&Namespace, "DBDigits"};
const XmlNS::QName DBPangram{&Namespace, "DBPangram"};
const XmlNS::QName DBMap{&Namespace, "DBMap"};
const XmlNS::QName fonts{&Namespace, "fonts"};
const XmlNS::QName font{&Namespace, "font"};
// A hyphen can't appear in a C++ identifier, so here alone the variable and the XML text differ.
const XmlNS::QName metadata_version{&Namespace, "metadata-version"};
const XmlNS::QName ShaID{&Namespace, "ShaID"};
const XmlNS::QName DefaultFamily{&Namespace, "DefaultFamily"};
const XmlNS::QName FamilyName{&Namespace, "FamilyName"};
const XmlNS::QName PreferredFamily{&Namespace, "PreferredFamily"};
const XmlNS::QName DefaultSubFamily{&Namespace, "DefaultSubFamily"};
const XmlNS::QName SubFamily{&Namespace, "SubFamily"};
const XmlNS::QName PreferredSubFamily{&Namespace, "PreferredSubFamily"};
const XmlNS::QName FullFontName{&Namespace, "FullFontName"};
const XmlNS::QName PostScriptFontName{&Namespace, "PostScriptFontName"};
const XmlNS::QName PostScriptWithStyleFontName{&Namespace, "PostScriptWithStyleFontName"};
const XmlNS::QName DefaultFamilyStandardized{&Namespace, "DefaultFamilyStandardized"};
const XmlNS::QName FamilyStandardized{&Namespace, "FamilyStandardized"};
const XmlNS::QName Locales{&Namespace, "Locales"};
const XmlNS::QName LevenshteinDistance{&Namespace, "LevenshteinDistance"};
const XmlNS::QName Version{&Namespace, "Version"};
const XmlNS::QName Tech{&Namespace, "Tech"};
const XmlNS::QName GdiPitchFamily{&Namespace, "GdiPitchFamily"};
const XmlNS::QName PvxFntWeight{&Namespace, "PvxFntWeight"};
const XmlNS::QName Weight{&Namespace, "Weight"};
const XmlNS::QName Width{&Namespace, "Width"};
const XmlNS::QName Italic{&Namespace, "Italic"};
const XmlNS::QName Oblique{&Namespace, "Oblique"};
const XmlNS::QName Embedding{&Namespace, "Embedding"};
const XmlNS::QName Designer{&Namespace, "Designer"};
const XmlNS::QName VendorURL{&Namespace, "VendorURL"};
const XmlNS::QName Copyrights{&Namespace, "Copyrights"};
const XmlNS::QName Trademark{&Namespace, "Trademark"};
const XmlNS::QName Manufacturer{&Namespace, "Manufacturer"};
const XmlNS::QName CodePageRange{&Namespace, "CodePageRange"};
const XmlNS::QName UnicodeRange{&Namespace, "UnicodeRange"};
const XmlNS::QName Panose{&Namespace, "Panose"};
const XmlNS::QName Symbol{&Namespace, "Symbol"};
const XmlNS::QName Vertical{&Namespace, "Vertical"};
const XmlNS::QName Variable{&Namespace, "Variable"};
const XmlNS::QName ProviderName{&Namespace, "ProviderName"};
const XmlNS::QName AssetURL{&Namespace, "AssetURL"};
const XmlNS::QName KeywordsAll{&Namespace, "KeywordsAll"};
const XmlNS::QName KeywordsBR{&Namespace, "KeywordsBR"};
const XmlNS::QName KeywordsCS{&Namespace, "KeywordsCS"};
const XmlNS::QName KeywordsCT{&Namespace, "KeywordsCT"};
const XmlNS::QName KeywordsCZ{&Namespace, "KeywordsCZ"};
const XmlNS::QName KeywordsDE{&Namespace, "KeywordsDE"};
const XmlNS::QName KeywordsEN{&Namespace, "KeywordsEN"};
const XmlNS::QName KeywordsES{&Namespace, "KeywordsES"};
const XmlNS::QName KeywordsFR{&Namespace, "KeywordsFR"};
const XmlNS::QName KeywordsIT{&Namespace, "KeywordsIT"};
const XmlNS::QName KeywordsJP{&Namespace, "KeywordsJP"};
const XmlNS::QName KeywordsNL{&Namespace, "KeywordsNL"};
const XmlNS::QName KeywordsPL{&Namespace, "KeywordsPL"};
const XmlNS::QName KeywordsRU{&Namespace, "KeywordsRU"};
const XmlNS::QName KeywordsSV{&Namespace, "KeywordsSV"};
const XmlNS::QName KeywordsTR{&Namespace, "KeywordsTR"};
const XmlNS::QName OpenType{&Namespace, "OpenType"};
const XmlNS::QName VariableAxes{&Namespace, "VariableAxes"};
const XmlNS::QName Paths{&Namespace, "Paths"};

// An ordinary name in the same namespace, not a null marker, so a caller has to compare with it to
// notice a failed lookup.
const XmlNS::QName Error{&Namespace, "Error"};

}  // namespace FontSchema

// A function-local static is initialised once, even when threads make the first call together. It
// holds only addresses, so callers may keep the pointers. FontTpkInfo::ReadXml adds its keyed
// items in this order.
const std::vector<const XmlNS::QName*>& FontMetadataKeys() {
    static const std::vector<const XmlNS::QName*> keys{
        &FontSchema::DBFamily, &FontSchema::DBStandard, &FontSchema::DBSymbol,
        &FontSchema::DBSample, &FontSchema::DBAlphaLC,  &FontSchema::DBAlphaUC,
        &FontSchema::DBDigits, &FontSchema::DBPangram,  &FontSchema::DBMap};
    return keys;
}

namespace {

// Key names are ASCII, the same text in every ANSI code page, so they widen byte by byte.
bool SameKeyName(const char* key, const wchar_t* name) {
    // Stops at the end of the shorter text or at the first difference.
    for (; *key != 0 && *name != 0; ++key, ++name) {
        // Folds only A to Z, by adding 32, so the result doesn't depend on the locale: "dbmap"
        // matches "DBMap", but accented letters match only themselves.
        const auto lower = [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
        // huge value.
        if (lower(static_cast<unsigned char>(*key)) != lower(static_cast<uint32_t>(*name))) {
            return false;
        }
    }
    // Both texts must end together; otherwise "DBMap" would match "DBMapX".
    return *key == 0 && *name == 0;
}

}  // namespace

// Returns a copy that carries the listed spelling, not the caller's, so "dbmap" yields the name
// "DBMap". A null name gives Error, as an unknown one does.
XmlNS::QName FindFontMetadataKey(const wchar_t* name) {
    if (name != nullptr) {
        for (const XmlNS::QName* key : FontMetadataKeys()) {
            if (SameKeyName(key->local, name)) return *key;
        }
    }
    return FontSchema::Error;
}
