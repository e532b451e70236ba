// The font namespace of font.xml with its element and attribute names, and the list of font
// metadata keys: the names of the byte-data items a font record may carry.
#pragma once

#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "xml/tree/namespace.h"

namespace FontSchema {

// Written as the default namespace; attributes carry no prefix.
WEXO_EXPORT extern const XmlNS::Namespace Namespace;

// The nine metadata keys, the two elements, then the attributes ("metadata-version" is
// metadata_version).
WEXO_EXPORT extern const XmlNS::QName DBFamily;
WEXO_EXPORT extern const XmlNS::QName DBStandard;
WEXO_EXPORT extern const XmlNS::QName DBSymbol;
WEXO_EXPORT extern const XmlNS::QName DBSample;
WEXO_EXPORT extern const XmlNS::QName DBAlphaLC;
WEXO_EXPORT extern const XmlNS::QName DBAlphaUC;
WEXO_EXPORT extern const XmlNS::QName DBDigits;
WEXO_EXPORT extern const XmlNS::QName DBPangram;
WEXO_EXPORT extern const XmlNS::QName DBMap;
WEXO_EXPORT extern const XmlNS::QName fonts;
WEXO_EXPORT extern const XmlNS::QName font;
WEXO_EXPORT extern const XmlNS::QName metadata_version;
WEXO_EXPORT extern const XmlNS::QName ShaID;
WEXO_EXPORT extern const XmlNS::QName DefaultFamily;
WEXO_EXPORT extern const XmlNS::QName FamilyName;
WEXO_EXPORT extern const XmlNS::QName PreferredFamily;
WEXO_EXPORT extern const XmlNS::QName DefaultSubFamily;
WEXO_EXPORT extern const XmlNS::QName SubFamily;
WEXO_EXPORT extern const XmlNS::QName PreferredSubFamily;
WEXO_EXPORT extern const XmlNS::QName FullFontName;
WEXO_EXPORT extern const XmlNS::QName PostScriptFontName;
WEXO_EXPORT extern const XmlNS::QName PostScriptWithStyleFontName;
WEXO_EXPORT extern const XmlNS::QName DefaultFamilyStandardized;
WEXO_EXPORT extern const XmlNS::QName FamilyStandardized;
WEXO_EXPORT extern const XmlNS::QName Locales;
WEXO_EXPORT extern const XmlNS::QName LevenshteinDistance;
WEXO_EXPORT extern const XmlNS::QName Version;
WEXO_EXPORT extern const XmlNS::QName Tech;
WEXO_EXPORT extern const XmlNS::QName GdiPitchFamily;
WEXO_EXPORT extern const XmlNS::QName PvxFntWeight;
WEXO_EXPORT extern const XmlNS::QName Weight;
WEXO_EXPORT extern const XmlNS::QName Width;
WEXO_EXPORT extern const XmlNS::QName Italic;
WEXO_EXPORT extern const XmlNS::QName Oblique;
WEXO_EXPORT extern const XmlNS::QName Embedding;
WEXO_EXPORT extern const XmlNS::QName Designer;
WEXO_EXPORT extern const XmlNS::QName VendorURL;
WEXO_EXPORT extern const XmlNS::QName Copyrights;
WEXO_EXPORT extern const XmlNS::QName Trademark;
WEXO_EXPORT extern const XmlNS::QName Manufacturer;
WEXO_EXPORT extern const XmlNS::QName CodePageRange;
WEXO_EXPORT extern const XmlNS::QName UnicodeRange;
WEXO_EXPORT extern const XmlNS::QName Panose;
WEXO_EXPORT extern const XmlNS::QName Symbol;
WEXO_EXPORT extern const XmlNS::QName Vertical;
WEXO_EXPORT extern const XmlNS::QName Variable;
WEXO_EXPORT extern const XmlNS::QName ProviderName;
WEXO_EXPORT extern const XmlNS::QName AssetURL;
WEXO_EXPORT extern const XmlNS::QName KeywordsAll;
WEXO_EXPORT extern const XmlNS::QName KeywordsBR;
WEXO_EXPORT extern const XmlNS::QName KeywordsCS;
WEXO_EXPORT extern const XmlNS::QName KeywordsCT;
WEXO_EXPORT extern const XmlNS::QName KeywordsCZ;
WEXO_EXPORT extern const XmlNS::QName KeywordsDE;
WEXO_EXPORT extern const XmlNS::QName KeywordsEN;
WEXO_EXPORT extern const XmlNS::QName KeywordsES;
WEXO_EXPORT extern const XmlNS::QName KeywordsFR;
WEXO_EXPORT extern const XmlNS::QName KeywordsIT;
WEXO_EXPORT extern const XmlNS::QName KeywordsJP;
WEXO_EXPORT extern const XmlNS::QName KeywordsNL;
WEXO_EXPORT extern const XmlNS::QName KeywordsPL;
WEXO_EXPORT extern const XmlNS::QName KeywordsRU;
WEXO_EXPORT extern const XmlNS::QName KeywordsSV;
WEXO_EXPORT extern const XmlNS::QName KeywordsTR;
WEXO_EXPORT extern const XmlNS::QName OpenType;
WEXO_EXPORT extern const XmlNS::QName VariableAxes;
WEXO_EXPORT extern const XmlNS::QName Paths;

// The name answered for a key that is not in the list.
WEXO_EXPORT extern const XmlNS::QName Error;

}  // namespace FontSchema

// The nine key names in order, built on first use and only read afterwards.
WEXO_EXPORT const std::vector<const XmlNS::QName*>& FontMetadataKeys();

// The key whose name equals `name` ignoring ASCII case, else FontSchema::Error.
WEXO_EXPORT XmlNS::QName FindFontMetadataKey(const wchar_t* name);
