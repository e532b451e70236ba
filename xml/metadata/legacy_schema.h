// The descriptors of the legacy metadata shape, all in the legacy namespace: the 45 properties
// in the order a legacy document is written, and the fields and group names of the structured
// values.
#pragma once

#include "platform/export.h"
#include "xml/metadata/legacy_types.h"
#include "xml/metadata/serializer.h"

namespace PvxSchema::Legacy {

namespace Metadata {
// The leading :: is required. Inside PvxSchema::Legacy a plain Metadata would find this nested
// namespace, which has no Property::Def. With extern there is one object per descriptor, so the
// addresses kept in kRows refer to the same Def that other files see.
WEXO_EXPORT extern const ::Metadata::Property::Def FontsUsed;
WEXO_EXPORT extern const ::Metadata::Property::Def CoreVersion;
WEXO_EXPORT extern const ::Metadata::Property::Def Keywords;
WEXO_EXPORT extern const ::Metadata::Property::Def Notes;
// Declared like the String properties around it, but backed by a TitleArray, so it should not be
// read through the string accessors.
WEXO_EXPORT extern const ::Metadata::Property::Def Title;
WEXO_EXPORT extern const ::Metadata::Property::Def Author;
WEXO_EXPORT extern const ::Metadata::Property::Def Subject;
WEXO_EXPORT extern const ::Metadata::Property::Def Copyright;
WEXO_EXPORT extern const ::Metadata::Property::Def Revision;
WEXO_EXPORT extern const ::Metadata::Property::Def LastAuthor;
WEXO_EXPORT extern const ::Metadata::Property::Def Sided;
WEXO_EXPORT extern const ::Metadata::Property::Def Folds;
WEXO_EXPORT extern const ::Metadata::Property::Def Type;
WEXO_EXPORT extern const ::Metadata::Property::Def Industry;
WEXO_EXPORT extern const ::Metadata::Property::Def ProductId;
WEXO_EXPORT extern const ::Metadata::Property::Def ProductName;
WEXO_EXPORT extern const ::Metadata::Property::Def AppVersion;
WEXO_EXPORT extern const ::Metadata::Property::Def BuildNumber;
WEXO_EXPORT extern const ::Metadata::Property::Def Platform;
WEXO_EXPORT extern const ::Metadata::Property::Def Locale;
// Has no counterpart in the current schema. It is left out when reading legacy and set to 0.0 when
// writing it.
WEXO_EXPORT extern const ::Metadata::Property::Def RiffCompressionRatio;
// This and FontsEmbedded are integers here but bools in the current schema, so copying their raw
// value across would put the wrong type in the target.
WEXO_EXPORT extern const ::Metadata::Property::Def EmbeddedOleObjects;
WEXO_EXPORT extern const ::Metadata::Property::Def FontsEmbedded;
WEXO_EXPORT extern const ::Metadata::Property::Def Language;
// Fills both InstanceID and DocumentID when a legacy document is read; only InstanceID is used to
// write it back.
WEXO_EXPORT extern const ::Metadata::Property::Def DocID;
WEXO_EXPORT extern const ::Metadata::Property::Def NumPages;
WEXO_EXPORT extern const ::Metadata::Property::Def NumLayers;
WEXO_EXPORT extern const ::Metadata::Property::Def PageWidth;
WEXO_EXPORT extern const ::Metadata::Property::Def PageHeight;
WEXO_EXPORT extern const ::Metadata::Property::Def PageDimensions;
WEXO_EXPORT extern const ::Metadata::Property::Def PageSizeName;
WEXO_EXPORT extern const ::Metadata::Property::Def PageOrientation;
WEXO_EXPORT extern const ::Metadata::Property::Def ResolutionX;
WEXO_EXPORT extern const ::Metadata::Property::Def ResolutionY;
WEXO_EXPORT extern const ::Metadata::Property::Def Effects;
WEXO_EXPORT extern const ::Metadata::Property::Def Objects;
// Refers to the property as a whole. The fields inside it are in Fields::CurveInfo, so a using
// directive for both enclosing namespaces would make the short name ambiguous.
WEXO_EXPORT extern const ::Metadata::Property::Def CurveInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def BitmapInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def TextInfo;
WEXO_EXPORT extern const ::Metadata::Property::Def Styles;
WEXO_EXPORT extern const ::Metadata::Property::Def Fills;
WEXO_EXPORT extern const ::Metadata::Property::Def Outlines;
WEXO_EXPORT extern const ::Metadata::Property::Def ClipRect;
WEXO_EXPORT extern const ::Metadata::Property::Def Color;
// Adding a property after this one takes four edits: the declaration, the name and Def in the
// source file, and a row in kRows with an unused step.
WEXO_EXPORT extern const ::Metadata::Property::Def Properties;
}  // namespace Metadata

namespace Fields {
namespace EffectInfo {
// The Fields groups are named after the value classes, not after the properties: these belong to
// Effects.
WEXO_EXPORT extern const ::Metadata::Property::Def Perspective;
WEXO_EXPORT extern const ::Metadata::Property::Def Envelope;
WEXO_EXPORT extern const ::Metadata::Property::Def DropShadow;
WEXO_EXPORT extern const ::Metadata::Property::Def Blend;
WEXO_EXPORT extern const ::Metadata::Property::Def Extrude;
WEXO_EXPORT extern const ::Metadata::Property::Def Bevel;
WEXO_EXPORT extern const ::Metadata::Property::Def Contour;
WEXO_EXPORT extern const ::Metadata::Property::Def Maskwell;
WEXO_EXPORT extern const ::Metadata::Property::Def Clone;
WEXO_EXPORT extern const ::Metadata::Property::Def Lens;
WEXO_EXPORT extern const ::Metadata::Property::Def Transparency;
WEXO_EXPORT extern const ::Metadata::Property::Def Distortion;
}  // namespace EffectInfo
namespace ObjectInfo {
// These belong to the Objects property. Fourteen are descriptors and two, at the end, are names.
WEXO_EXPORT extern const ::Metadata::Property::Def Total;
WEXO_EXPORT extern const ::Metadata::Property::Def Group;
WEXO_EXPORT extern const ::Metadata::Property::Def Curve;
WEXO_EXPORT extern const ::Metadata::Property::Def Rect;
WEXO_EXPORT extern const ::Metadata::Property::Def Bitmap;
WEXO_EXPORT extern const ::Metadata::Property::Def Ellipse;
WEXO_EXPORT extern const ::Metadata::Property::Def MeshFill;
WEXO_EXPORT extern const ::Metadata::Property::Def Polygon;
WEXO_EXPORT extern const ::Metadata::Property::Def Linked;
WEXO_EXPORT extern const ::Metadata::Property::Def Embedded;
WEXO_EXPORT extern const ::Metadata::Property::Def Guideline;
WEXO_EXPORT extern const ::Metadata::Property::Def Definitions;
WEXO_EXPORT extern const ::Metadata::Property::Def Instances;
WEXO_EXPORT extern const ::Metadata::Property::Def Text;
// The declared type changes here from Def to QName. Nothing in the identifier shows it, so check
// the type before passing one of these on.
WEXO_EXPORT extern const XmlNS::QName OLE;
WEXO_EXPORT extern const XmlNS::QName Symbol;
}  // namespace ObjectInfo
namespace CurveInfo {
// Integer fields of the property that has the same name as this group.
WEXO_EXPORT extern const ::Metadata::Property::Def Subpaths;
WEXO_EXPORT extern const ::Metadata::Property::Def Nodes;
WEXO_EXPORT extern const ::Metadata::Property::Def MaxNodes;
}  // namespace CurveInfo
namespace BitmapInfo {
// Both bitmap fields are arrays, the first of integers and the second of strings.
WEXO_EXPORT extern const ::Metadata::Property::Def Types;
WEXO_EXPORT extern const ::Metadata::Property::Def LinkPaths;
}  // namespace BitmapInfo
namespace TextInfo {
WEXO_EXPORT extern const ::Metadata::Property::Def ParagraphText;
WEXO_EXPORT extern const ::Metadata::Property::Def ArtisticText;
WEXO_EXPORT extern const ::Metadata::Property::Def Frames;
WEXO_EXPORT extern const ::Metadata::Property::Def EmptyFrames;
WEXO_EXPORT extern const ::Metadata::Property::Def Paragraphs;
WEXO_EXPORT extern const ::Metadata::Property::Def Lines;
WEXO_EXPORT extern const ::Metadata::Property::Def Words;
WEXO_EXPORT extern const ::Metadata::Property::Def Characters;
WEXO_EXPORT extern const ::Metadata::Property::Def DocFormatterId;
// The only array in this group; the nine fields before it are integers.
WEXO_EXPORT extern const ::Metadata::Property::Def Languages;
}  // namespace TextInfo
namespace FillInfo {
// None is also declared in OutlineInfo, as are Colors, Palettes and SpotColors. Qualify them with
// the group, since the unqualified names clash when both groups are brought into scope.
WEXO_EXPORT extern const ::Metadata::Property::Def None;
WEXO_EXPORT extern const ::Metadata::Property::Def Uniform;
WEXO_EXPORT extern const ::Metadata::Property::Def Fountain;
WEXO_EXPORT extern const ::Metadata::Property::Def Texture;
WEXO_EXPORT extern const ::Metadata::Property::Def Postscript;
WEXO_EXPORT extern const ::Metadata::Property::Def Hatch;
WEXO_EXPORT extern const ::Metadata::Property::Def Pattern;
WEXO_EXPORT extern const ::Metadata::Property::Def Colors;
WEXO_EXPORT extern const ::Metadata::Property::Def Palettes;
WEXO_EXPORT extern const ::Metadata::Property::Def SpotColors;
}  // namespace FillInfo
namespace OutlineInfo {
// Part of the Outlines property. This descriptor is a different object from FillInfo::None,
// although both carry the same qualified name.
WEXO_EXPORT extern const ::Metadata::Property::Def None;
WEXO_EXPORT extern const ::Metadata::Property::Def Solid;
WEXO_EXPORT extern const ::Metadata::Property::Def Dashed;
WEXO_EXPORT extern const ::Metadata::Property::Def Enhanced;
WEXO_EXPORT extern const ::Metadata::Property::Def BehindFill;
WEXO_EXPORT extern const ::Metadata::Property::Def Hairline;
WEXO_EXPORT extern const ::Metadata::Property::Def ScalePen;
WEXO_EXPORT extern const ::Metadata::Property::Def Colors;
WEXO_EXPORT extern const ::Metadata::Property::Def Palettes;
WEXO_EXPORT extern const ::Metadata::Property::Def SpotColors;
}  // namespace OutlineInfo
namespace ColorInfo {
WEXO_EXPORT extern const ::Metadata::Property::Def Name;
// Keeps the lower-case spelling used in the document, as does renderingIntent.
WEXO_EXPORT extern const ::Metadata::Property::Def colorMode;
WEXO_EXPORT extern const ::Metadata::Property::Def renderingIntent;
// Names only, with no value type attached, unlike the three descriptors above.
WEXO_EXPORT extern const XmlNS::QName Profiles;
WEXO_EXPORT extern const XmlNS::QName Rgb;
WEXO_EXPORT extern const XmlNS::QName Cmyk;
WEXO_EXPORT extern const XmlNS::QName Grayscale;
}  // namespace ColorInfo
namespace CgiRect {
// The sides of the ClipRect property. As plain names they cannot be passed to GetMetadata in the
// way Carry passes a Def.
WEXO_EXPORT extern const XmlNS::QName left;
WEXO_EXPORT extern const XmlNS::QName right;
WEXO_EXPORT extern const XmlNS::QName top;
WEXO_EXPORT extern const XmlNS::QName bottom;
}  // namespace CgiRect
namespace OpenMetadataProperties {
// Names for the contents of Properties, which the conversion carries across as one value without
// looking at these parts.
WEXO_EXPORT extern const XmlNS::QName Property;
WEXO_EXPORT extern const XmlNS::QName fmtid;
WEXO_EXPORT extern const XmlNS::QName propid;
// Lower case, and so distinct from the document-level Type descriptor both in C++ and in XML.
WEXO_EXPORT extern const XmlNS::QName type;
WEXO_EXPORT extern const XmlNS::QName array;
}  // namespace OpenMetadataProperties
}  // namespace Fields

}  // namespace PvxSchema::Legacy
