// The native-format values with an inner structure: the clipping rectangle, the document
// statistics and colour settings as plain structs, their serializers (each field through a
// constant field descriptor), and the integer list.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/window.h"
#include "xml/metadata/data_types.h"

namespace Metadata {

namespace ComplexTypes {

using WString = WexoPlatform::WexoStringW;

struct EffectInfo {
    int32_t Perspective = 0;
    int32_t Envelope = 0;
    int32_t DropShadow = 0;
    int32_t Blend = 0;
    int32_t Extrude = 0;
    int32_t Bevel = 0;
    int32_t Contour = 0;
    int32_t Maskwell = 0;
    int32_t Clone = 0;
    int32_t Lens = 0;
    int32_t Transparency = 0;
    int32_t Distortion = 0;
};

struct ObjectInfo {
    int32_t Total = 0;
    int32_t Group = 0;
    int32_t Curve = 0;
    int32_t Rect = 0;
    int32_t Bitmap = 0;
    int32_t Ellipse = 0;
    int32_t MeshFill = 0;
    int32_t Polygon = 0;
    int32_t OLELinked = 0;
    int32_t OLEEmbedded = 0;
    int32_t Guideline = 0;
    int32_t SymbolDefinitions = 0;
    int32_t SymbolInstances = 0;
    int32_t Text = 0;
};

struct CurveInfo {
    int32_t Subpaths = 0;
    int32_t Nodes = 0;
    int32_t MaxNodes = 0;
};

struct BitmapInfo {
    std::vector<int> Types;
    std::vector<WString> LinkPaths;
};

struct TextInfo {
    int32_t ParagraphText = 0;
    int32_t ArtisticText = 0;
    int32_t Frames = 0;
    int32_t EmptyFrames = 0;
    int32_t Paragraphs = 0;
    int32_t Lines = 0;
    int32_t Words = 0;
    int32_t Characters = 0;
    int32_t DocFormatterId = 0;
    std::vector<int> Languages;
};

struct FillInfo {
    int32_t None = 0;
    int32_t Uniform = 0;
    int32_t Fountain = 0;
    int32_t Texture = 0;
    int32_t Postscript = 0;
    int32_t Hatch = 0;
    int32_t Pattern = 0;
    std::vector<WString> Colors;
    std::vector<WString> Palettes;
    std::vector<WString> SpotColors;
};

struct OutlineInfo {
    int32_t None = 0;
    int32_t Solid = 0;
    int32_t Dashed = 0;
    int32_t Enhanced = 0;
    int32_t BehindFill = 0;
    int32_t ScalePen = 0;
    int32_t Hairline = 0;
    std::vector<WString> Colors;
    std::vector<WString> Palettes;
    std::vector<WString> SpotColors;
};

struct ColorInfo {
    WString RgbProfileName;
    WString CmykProfileName;
    WString GrayscaleProfileName;
    int32_t ColorMode = 0;
    int32_t RenderingIntent = 0;
};
}  // namespace ComplexTypes

namespace DataType {

// A list of integers as rdf:Bag.
class WEXO_EXPORT UnorderedIntArray final : public UnorderedArrayBase<UnorderedIntArray, int, Int> {
};

// A data type with its own Accepts, Write and Read over the shared property-level operations.
#define WEXO_METADATA_STRUCT_TYPE(Name)                                                 \
    class WEXO_EXPORT Name final : public TypeBase<Name> {                              \
    public:                                                                             \
        bool Accepts(const WexoUtils::Any& value) const override;                       \
        void Write(Container& container, XmlNS::Node* element,                          \
                   const WexoUtils::Any& value) const override;                         \
        WexoUtils::Any Read(Container& container, XmlNS::Node* element) const override; \
    };

// A struct is written field by field, then takes the attribute form (one to five plain fields)
// or rdf:parseType="Resource"; it reads from either form, absent fields as zeros and empties.
WEXO_METADATA_STRUCT_TYPE(CgiRect)
WEXO_METADATA_STRUCT_TYPE(EffectInfo)
WEXO_METADATA_STRUCT_TYPE(ObjectInfo)
WEXO_METADATA_STRUCT_TYPE(CurveInfo)
WEXO_METADATA_STRUCT_TYPE(BitmapInfo)
WEXO_METADATA_STRUCT_TYPE(TextInfo)
WEXO_METADATA_STRUCT_TYPE(FillInfo)
WEXO_METADATA_STRUCT_TYPE(OutlineInfo)
WEXO_METADATA_STRUCT_TYPE(ColorInfo)

}  // namespace DataType

}  // namespace Metadata
