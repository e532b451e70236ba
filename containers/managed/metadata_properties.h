// The metadata property numbers of the managed container classes and the two tables that say,
// for each number, which getter reads it and which schema descriptor it names. The getters go
// by these tables alone: a property that a getter does not read gives that getter's empty result.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "xml/metadata/serializer.h"

namespace WexoInterop {

enum class MetadataProperty : int32_t {
    Title = 0,
    Description = 1,
    Author = 2,
    LastAuthor = 3,
    Subject = 4,
    Copyright = 5,
    Revision = 6,
    Keywords = 7,
    Notes = 8,
    Language = 9,
    Identifier = 10,
    DocumentID = 11,
    InstanceID = 12,
    CreatorTool = 13,
    CreateDate = 14,
    ModifyDate = 15,
    MetadataDate = 16,
    Rating = 17,
    Format = 18,
    SubFormat = 19,
    Version = 20,
    DerivedFrom = 21,
    ContentVersion = 22,
};

enum class PvxMetadataProperty : int32_t {
    CoreVersion = 0,
    BuildNumber = 1,
    AppVersion = 2,
    Locale = 3,
    Platform = 4,
    ProductId = 5,
    ProductName = 6,
    ClipRect = 7,
    FontsUsed = 8,
    ColorSpace = 9,
    NumLayers = 10,
    NumPages = 11,
    PageWidth = 12,
    PageHeight = 13,
    PageDimensions = 14,
    PageSizeName = 15,
    PageOrientation = 16,
    EmbeddedOleObjects = 17,
    ResolutionX = 18,
    ResolutionY = 19,
    FontsEmbedded = 20,
    EffectInfo = 21,
    ObjectInfo = 22,
    CurveInfo = 23,
    BitmapInfo = 24,
    TextInfo = 25,
    Styles = 26,
    FillInfo = 27,
    OutlineInfo = 28,
    ColorInfo = 29,
    Template_Sided = 30,
    Template_Folds = 31,
    Template_Type = 32,
    Template_Industry = 33,
};

// The getter that reads a property.
enum class MetadataReader : int32_t {
    None = 0,
    String,               // GetStringMetadata
    Value,                // GetValueMetadata
    GUID,                 // GetGUIDMetadata
    MultiLanguageString,  // GetMultiLanguageStringMetadata
    Date,                 // GetDateMetadata
    GUIDList,             // GetGUIDListMetadata
};

struct MetadataPropertyRow {
    MetadataReader reader;
    // Null for a row that no getter reads.
    const Metadata::Property::Def* descriptor;
};

// The row of a number; a number outside the table gives a row that no getter reads.
WEXO_EXPORT MetadataPropertyRow GetMetadataPropertyRow(MetadataProperty prop);
WEXO_EXPORT MetadataPropertyRow GetMetadataPropertyRow(PvxMetadataProperty prop);

// The descriptor of the property when `reader` reads it, else null.
template <class Property>
const Metadata::Property::Def* DescriptorReadBy(Property prop, MetadataReader reader) {
    const MetadataPropertyRow row = GetMetadataPropertyRow(prop);
    return row.reader == reader ? row.descriptor : nullptr;
}

}  // namespace WexoInterop
