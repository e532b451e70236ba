// The serializers of the legacy metadata shape: structured values as plain nested elements of the
// legacy namespace, the title as one element per language, custom properties as Property
// elements; and the boolean text rule of the package readers.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "xml/metadata/complex_types.h"
#include "xml/metadata/data_types.h"

namespace PvxSchema::Legacy {

// "Title", the stem of every title element's name.
WEXO_EXPORT const WexoPlatform::WexoStringT<char>& kstrLegacyTitle();

}  // namespace PvxSchema::Legacy

// True exactly when the text is "true" in any letter case; false for null.
WEXO_EXPORT bool ParseBoolText(const char* text);

namespace Metadata::DataType::Legacy {

// The nine structured values: every field an element (the rectangle's attributes), no RDF
// struct markup; ColorInfo keeps colorMode and renderingIntent on the description.
WEXO_METADATA_STRUCT_TYPE(CgiRect)
WEXO_METADATA_STRUCT_TYPE(EffectInfo)
WEXO_METADATA_STRUCT_TYPE(ObjectInfo)
WEXO_METADATA_STRUCT_TYPE(CurveInfo)
WEXO_METADATA_STRUCT_TYPE(BitmapInfo)
WEXO_METADATA_STRUCT_TYPE(TextInfo)
WEXO_METADATA_STRUCT_TYPE(FillInfo)
WEXO_METADATA_STRUCT_TYPE(OutlineInfo)
WEXO_METADATA_STRUCT_TYPE(ColorInfo)
// Custom properties: one Property element each, its identity in attributes, the value as text.
WEXO_METADATA_STRUCT_TYPE(OpenMetadataProperties)

// A MultiLanguageString as the description's elements Title, Title_DE, ...; the parent and name
// given are not used. A code that would not make an XML name, or a name over 47 characters, is
// skipped.
class WEXO_EXPORT TitleArray final : public TypeBase<TitleArray> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    // Inert: the title is reached through WriteChild and ReadChild only.
    void Write(Container&, XmlNS::Node*, const WexoUtils::Any&) const override {}
    WexoUtils::Any Read(Container&, XmlNS::Node*) const override { return WexoUtils::Any(); }
    void WriteChild(Container& container, XmlNS::Node* parent, const XmlNS::QName& name,
                    const WexoUtils::Any& value) const override;
    // Always a MultiLanguageString, without entries when there are no title elements.
    WexoUtils::Any ReadChild(Container& container, XmlNS::Node* parent,
                             const XmlNS::QName& name) const override;
};

}  // namespace Metadata::DataType::Legacy
