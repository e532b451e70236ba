// The metadata schema: the constant descriptors of the container properties and of the
// native-format properties (qualified name, data type, factory), as constant data.
#pragma once

#include "platform/export.h"
#include "xml/metadata/complex_types.h"
#include "xml/metadata/data_types.h"
#include "xml/metadata/serializer.h"

namespace ZipContainerSchema::Metadata {

// The leading colons are required: inside this namespace a plain Metadata would be
// ZipContainerSchema::Metadata, which has no Property. The extern declaration also gives the
// constants external linkage, which a const object at namespace scope lacks by default.
WEXO_EXPORT extern const ::Metadata::Property::Def Title;
WEXO_EXPORT extern const ::Metadata::Property::Def Description;
// Set it with a vector of strings, even for one author; it appears in the document as dc:creator.
WEXO_EXPORT extern const ::Metadata::Property::Def Author;
WEXO_EXPORT extern const ::Metadata::Property::Def LastAuthor;
WEXO_EXPORT extern const ::Metadata::Property::Def Subject;
WEXO_EXPORT extern const ::Metadata::Property::Def Copyright;
WEXO_EXPORT extern const ::Metadata::Property::Def Revision;
WEXO_EXPORT extern const ::Metadata::Property::Def Keywords;
WEXO_EXPORT extern const ::Metadata::Property::Def Notes;
// The value is an int.
WEXO_EXPORT extern const ::Metadata::Property::Def Language;
WEXO_EXPORT extern const ::Metadata::Property::Def Identifier;
WEXO_EXPORT extern const ::Metadata::Property::Def DocumentID;
WEXO_EXPORT extern const ::Metadata::Property::Def InstanceID;
WEXO_EXPORT extern const ::Metadata::Property::Def CreatorTool;
WEXO_EXPORT extern const ::Metadata::Property::Def CreateDate;
WEXO_EXPORT extern const ::Metadata::Property::Def ModifyDate;
WEXO_EXPORT extern const ::Metadata::Property::Def MetadataDate;
// The value is a double.
WEXO_EXPORT extern const ::Metadata::Property::Def Rating;
WEXO_EXPORT extern const ::Metadata::Property::Def Format;
WEXO_EXPORT extern const ::Metadata::Property::Def SubFormat;
WEXO_EXPORT extern const ::Metadata::Property::Def Version;
// The value is a vector of WexoUtils::Guid.
WEXO_EXPORT extern const ::Metadata::Property::Def DerivedFrom;
WEXO_EXPORT extern const ::Metadata::Property::Def ContentVersion;
WEXO_EXPORT extern const ::Metadata::Property::Def OpenMetadata;
}  // namespace ZipContainerSchema::Metadata

namespace PvxSchema::Metadata {
// The value is an int, as it is for the next five descriptors; ProductName is the first text value
// of this group.
WEXO_EXPORT extern const ::Metadata::Property::Def CoreVersion;
WEXO_EXPORT extern const ::Metadata::Property::Def BuildNumber;
WEXO_EXPORT extern const ::Metadata::Property::Def AppVersion;
WEXO_EXPORT extern const ::Metadata::Property::Def Locale;
WEXO_EXPORT extern const ::Metadata::Property::Def Platform;
WEXO_EXPORT extern const ::Metadata::Property::Def ProductId;
WEXO_EXPORT extern const ::Metadata::Property::Def ProductName;
// The value is a tagRECT.
WEXO_EXPORT extern const ::Metadata::Property::Def ClipRect;
WEXO_EXPORT extern const ::Metadata::Property::Def FontsUsed;
WEXO_EXPORT extern const ::Metadata::Property::Def ColorSpace;
WEXO_EXPORT extern const ::Metadata::Property::Def NumLayers;
WEXO_EXPORT extern const ::Metadata::Property::Def NumPages;
// Width and height are doubles, while the counts before them and PageOrientation are ints.
WEXO_EXPORT extern const ::Metadata::Property::Def PageWidth;
WEXO_EXPORT extern const ::Metadata::Property::Def PageHeight;
WEXO_EXPORT extern const ::Metadata::Property::Def PageDimensions;
WEXO_EXPORT extern const ::Metadata::Property::Def PageSizeName;
WEXO_EXPORT extern const ::Metadata::Property::Def PageOrientation;
WEXO_EXPORT extern const ::Metadata::Property::Def EmbeddedOleObjects;
WEXO_EXPORT extern const ::Metadata::Property::Def ResolutionX;
WEXO_EXPORT extern const ::Metadata::Property::Def ResolutionY;
WEXO_EXPORT extern const ::Metadata::Property::Def FontsEmbedded;
// Takes the ComplexTypes struct of the same name, as do the other Info descriptors; search a
// document for pvxinfo:Effects to find this one.
WEXO_EXPORT extern const ::Metadata::Property::Def EffectInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def ObjectInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def CurveInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def BitmapInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def TextInfo;
// A vector of strings, the one entry among the structures that is not a struct.
WEXO_EXPORT extern const ::Metadata::Property::Def Styles;
WEXO_EXPORT extern const ::Metadata::Property::Def FillInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def OutlineInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def ColorInfo;
namespace Template {
// The four template descriptors take a string. They need the Template qualifier, which keeps Type
// from being mistaken for a general name.
WEXO_EXPORT extern const ::Metadata::Property::Def Sided;
WEXO_EXPORT extern const ::Metadata::Property::Def Folds;
WEXO_EXPORT extern const ::Metadata::Property::Def Type;
WEXO_EXPORT extern const ::Metadata::Property::Def Industry;
}  // namespace Template
}  // namespace PvxSchema::Metadata
