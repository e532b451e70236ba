/*
 * Defines the legacy descriptors. A Def ties a qualified name to the type_info of a DataType class
 * and to that class's Create function. The names that Defs point to are private to their group,
 * while the Defs themselves are exported through the header. Document-level properties come first,
 * and the Fields groups then describe what lies inside the structured values, such as Effects or
 * Fills. Some entries there are bare names, with neither type nor factory. The conversion table
 * keeps the addresses of the document-level descriptors, so those must remain objects with static
 * lifetime.
 */
#include "xml/metadata/legacy_schema.h"

#include "xml/metadata/namespaces.h"

using Metadata::Property::Def;
namespace DataType = Metadata::DataType;
namespace Namespaces = Metadata::Namespaces;

namespace PvxSchema::Legacy {

namespace Metadata {

namespace {
// Namespaces is the alias made at file scope, before this nested Metadata opens. Spelled
// Metadata::Namespaces here, it would be looked up inside PvxSchema::Legacy::Metadata and not be
// found. The same goes for Def and DataType.
const XmlNS::QName kFontsUsed{&Namespaces::LegacyPvx, "FontsUsed"};
const XmlNS::QName kCoreVersion{&Namespaces::LegacyPvx, "CoreVersion"};
const XmlNS::QName kKeywords{&Namespaces::LegacyPvx, "Keywords"};
const XmlNS::QName kNotes{&Namespaces::LegacyPvx, "Notes"};
const XmlNS::QName kTitle{&Namespaces::LegacyPvx, "Title"};
const XmlNS::QName kAuthor{&Namespaces::LegacyPvx, "Author"};
const XmlNS::QName kSubject{&Namespaces::LegacyPvx, "Subject"};
const XmlNS::QName kCopyright{&Namespaces::LegacyPvx, "Copyright"};
const XmlNS::QName kRevision{&Namespaces::LegacyPvx, "Revision"};
const XmlNS::QName kLastAuthor{&Namespaces::LegacyPvx, "LastAuthor"};
const XmlNS::QName kSided{&Namespaces::LegacyPvx, "Sided"};
const XmlNS::QName kFolds{&Namespaces::LegacyPvx, "Folds"};
// Differs only in case from the "type" name in OpenMetadataProperties. XML names are
// case-sensitive, so the two stay distinct.
const XmlNS::QName kType{&Namespaces::LegacyPvx, "Type"};
const XmlNS::QName kIndustry{&Namespaces::LegacyPvx, "Industry"};
const XmlNS::QName kProductId{&Namespaces::LegacyPvx, "ProductId"};
const XmlNS::QName kProductName{&Namespaces::LegacyPvx, "ProductName"};
const XmlNS::QName kAppVersion{&Namespaces::LegacyPvx, "AppVersion"};
const XmlNS::QName kBuildNumber{&Namespaces::LegacyPvx, "BuildNumber"};
const XmlNS::QName kPlatform{&Namespaces::LegacyPvx, "Platform"};
const XmlNS::QName kLocale{&Namespaces::LegacyPvx, "Locale"};
// The conversion writes this name but does not read it: its row has step 0.
const XmlNS::QName kRiffCompressionRatio{&Namespaces::LegacyPvx, "RiffCompressionRatio"};
const XmlNS::QName kEmbeddedOleObjects{&Namespaces::LegacyPvx, "EmbeddedOleObjects"};
const XmlNS::QName kFontsEmbedded{&Namespaces::LegacyPvx, "FontsEmbedded"};
const XmlNS::QName kLanguage{&Namespaces::LegacyPvx, "Language"};
// Spelled with a capital "ID", unlike "ProductId" and "DocFormatterId". The strings are the names
// used in documents, so evening out the spelling would make existing documents stop matching.
const XmlNS::QName kDocID{&Namespaces::LegacyPvx, "DocID"};
const XmlNS::QName kNumPages{&Namespaces::LegacyPvx, "NumPages"};
const XmlNS::QName kNumLayers{&Namespaces::LegacyPvx, "NumLayers"};
const XmlNS::QName kPageWidth{&Namespaces::LegacyPvx, "PageWidth"};
const XmlNS::QName kPageHeight{&Namespaces::LegacyPvx, "PageHeight"};
const XmlNS::QName kPageDimensions{&Namespaces::LegacyPvx, "PageDimensions"};
const XmlNS::QName kPageSizeName{&Namespaces::LegacyPvx, "PageSizeName"};
const XmlNS::QName kPageOrientation{&Namespaces::LegacyPvx, "PageOrientation"};
const XmlNS::QName kResolutionX{&Namespaces::LegacyPvx, "ResolutionX"};
const XmlNS::QName kResolutionY{&Namespaces::LegacyPvx, "ResolutionY"};
// The name in the document and the class behind it can differ: "Effects" goes with EffectInfo,
// "Objects" with ObjectInfo, "Fills" with FillInfo, "Outlines" with OutlineInfo and "Color" with
// ColorInfo.
const XmlNS::QName kEffects{&Namespaces::LegacyPvx, "Effects"};
const XmlNS::QName kObjects{&Namespaces::LegacyPvx, "Objects"};
const XmlNS::QName kCurveInfo{&Namespaces::LegacyPvx, "CurveInfo"};
const XmlNS::QName kBitmapInfo{&Namespaces::LegacyPvx, "BitmapInfo"};
const XmlNS::QName kTextInfo{&Namespaces::LegacyPvx, "TextInfo"};
const XmlNS::QName kStyles{&Namespaces::LegacyPvx, "Styles"};
const XmlNS::QName kFills{&Namespaces::LegacyPvx, "Fills"};
const XmlNS::QName kOutlines{&Namespaces::LegacyPvx, "Outlines"};
const XmlNS::QName kClipRect{&Namespaces::LegacyPvx, "ClipRect"};
const XmlNS::QName kColor{&Namespaces::LegacyPvx, "Color"};
// The plural names the whole property; the singular "Property" is a separate name in the
// OpenMetadataProperties group.
const XmlNS::QName kProperties{&Namespaces::LegacyPvx, "Properties"};
}  // namespace

// A const object at namespace scope is local to its file unless it was first declared extern, so
// the header must be included here for these Defs to link elsewhere. The typeid and the Create
// function must name the same class. The Create functions fit one pointer field, so a mismatched
// pair would still compile.
const Def FontsUsed{&kFontsUsed, &typeid(DataType::UnorderedStringArray),
                    &DataType::UnorderedStringArray::Create};
const Def CoreVersion{&kCoreVersion, &typeid(DataType::Int), &DataType::Int::Create};
// The thirteen String properties in this group are exactly the rows marked Kind::Text in kRows.
// Giving one of them another type here calls for another kind there.
const Def Keywords{&kKeywords, &typeid(DataType::String), &DataType::String::Create};
const Def Notes{&kNotes, &typeid(DataType::String), &DataType::String::Create};
// Title is a TitleArray and not a String, which is why its row is Kind::Value and bypasses the
// string accessors.
const Def Title{&kTitle, &typeid(DataType::Legacy::TitleArray),
                &DataType::Legacy::TitleArray::Create};
const Def Author{&kAuthor, &typeid(DataType::String), &DataType::String::Create};
const Def Subject{&kSubject, &typeid(DataType::String), &DataType::String::Create};
const Def Copyright{&kCopyright, &typeid(DataType::String), &DataType::String::Create};
// Apart from the two flags, the Int properties of this group travel as Kind::Value, with the
// stored Any handed over as it is.
const Def Revision{&kRevision, &typeid(DataType::Int), &DataType::Int::Create};
const Def LastAuthor{&kLastAuthor, &typeid(DataType::String), &DataType::String::Create};
const Def Sided{&kSided, &typeid(DataType::String), &DataType::String::Create};
const Def Folds{&kFolds, &typeid(DataType::String), &DataType::String::Create};
const Def Type{&kType, &typeid(DataType::String), &DataType::String::Create};
const Def Industry{&kIndustry, &typeid(DataType::String), &DataType::String::Create};
const Def ProductId{&kProductId, &typeid(DataType::Int), &DataType::Int::Create};
const Def ProductName{&kProductName, &typeid(DataType::String), &DataType::String::Create};
const Def AppVersion{&kAppVersion, &typeid(DataType::Int), &DataType::Int::Create};
const Def BuildNumber{&kBuildNumber, &typeid(DataType::Int), &DataType::Int::Create};
const Def Platform{&kPlatform, &typeid(DataType::Int), &DataType::Int::Create};
const Def Locale{&kLocale, &typeid(DataType::Int), &DataType::Int::Create};
// The Double type here has to agree with the Any(0.0) that ConvertToLegacyMetadata stores under
// this descriptor.
const Def RiffCompressionRatio{&kRiffCompressionRatio, &typeid(DataType::Double),
                               &DataType::Double::Create};
// An Int that carries a yes or no. With FontsEmbedded below, it is one of the two rows that Carry
// translates, for example true to 1 and 1 back to true.
const Def EmbeddedOleObjects{&kEmbeddedOleObjects, &typeid(DataType::Int), &DataType::Int::Create};
const Def FontsEmbedded{&kFontsEmbedded, &typeid(DataType::Int), &DataType::Int::Create};
// A single Int for the document. The Languages field of TextInfo is a separate array of integers.
const Def Language{&kLanguage, &typeid(DataType::Int), &DataType::Int::Create};
// The one Guid in the legacy shape. ConvertFromLegacyMetadata reads it as a WexoUtils::Guid, so
// the type here and the type asked for there must change together.
const Def DocID{&kDocID, &typeid(DataType::Guid), &DataType::Guid::Create};
const Def NumPages{&kNumPages, &typeid(DataType::Int), &DataType::Int::Create};
const Def NumLayers{&kNumLayers, &typeid(DataType::Int), &DataType::Int::Create};
// Width and height are numbers, while PageDimensions below is a String. The conversion copies each
// on its own and does not rebuild the text from the numbers, so they agree only as far as they did
// in the source.
const Def PageWidth{&kPageWidth, &typeid(DataType::Double), &DataType::Double::Create};
const Def PageHeight{&kPageHeight, &typeid(DataType::Double), &DataType::Double::Create};
const Def PageDimensions{&kPageDimensions, &typeid(DataType::String), &DataType::String::Create};
const Def PageSizeName{&kPageSizeName, &typeid(DataType::String), &DataType::String::Create};
const Def PageOrientation{&kPageOrientation, &typeid(DataType::Int), &DataType::Int::Create};
const Def ResolutionX{&kResolutionX, &typeid(DataType::Double), &DataType::Double::Create};
const Def ResolutionY{&kResolutionY, &typeid(DataType::Double), &DataType::Double::Create};
// The first of the structured values. The Def covers the value as a whole, and the names inside it
// come from Fields::EffectInfo further down. The conversion moves it in one GetMetadata and
// SetMetadata pair, without touching single fields.
const Def Effects{&kEffects, &typeid(DataType::Legacy::EffectInfo),
                  &DataType::Legacy::EffectInfo::Create};
const Def Objects{&kObjects, &typeid(DataType::Legacy::ObjectInfo),
                  &DataType::Legacy::ObjectInfo::Create};
// Three things are called CurveInfo: this Def, the class DataType::Legacy::CurveInfo and the
// namespace Fields::CurveInfo. Only the qualifiers tell them apart, so keep them when moving code.
const Def CurveInfo{&kCurveInfo, &typeid(DataType::Legacy::CurveInfo),
                    &DataType::Legacy::CurveInfo::Create};
const Def BitmapInfo{&kBitmapInfo, &typeid(DataType::Legacy::BitmapInfo),
                     &DataType::Legacy::BitmapInfo::Create};
const Def TextInfo{&kTextInfo, &typeid(DataType::Legacy::TextInfo),
                   &DataType::Legacy::TextInfo::Create};
// Uses the same plain string array as FontsUsed, so unlike its neighbours it needs no Fields
// group.
const Def Styles{&kStyles, &typeid(DataType::UnorderedStringArray),
                 &DataType::UnorderedStringArray::Create};
const Def Fills{&kFills, &typeid(DataType::Legacy::FillInfo), &DataType::Legacy::FillInfo::Create};
const Def Outlines{&kOutlines, &typeid(DataType::Legacy::OutlineInfo),
                   &DataType::Legacy::OutlineInfo::Create};
// The group that goes with this property is named after the class, Fields::CgiRect, and not after
// ClipRect.
const Def ClipRect{&kClipRect, &typeid(DataType::Legacy::CgiRect),
                   &DataType::Legacy::CgiRect::Create};
const Def Color{&kColor, &typeid(DataType::Legacy::ColorInfo),
                &DataType::Legacy::ColorInfo::Create};
// Last in the legacy order, but not the last to be read: at step 41 it still comes before the two
// flags and DocID, at steps 42 to 44.
const Def Properties{&kProperties, &typeid(DataType::Legacy::OpenMetadataProperties),
                     &DataType::Legacy::OpenMetadataProperties::Create};

}  // namespace Metadata

namespace Fields {
namespace EffectInfo {
namespace {
// Field names use the same LegacyPvx namespace as the document-level properties. What separates a
// field from a property is therefore its local name and where it is nested, not its namespace.
const XmlNS::QName kPerspective{&Namespaces::LegacyPvx, "Perspective"};
const XmlNS::QName kEnvelope{&Namespaces::LegacyPvx, "Envelope"};
const XmlNS::QName kDropShadow{&Namespaces::LegacyPvx, "DropShadow"};
const XmlNS::QName kBlend{&Namespaces::LegacyPvx, "Blend"};
const XmlNS::QName kExtrude{&Namespaces::LegacyPvx, "Extrude"};
const XmlNS::QName kBevel{&Namespaces::LegacyPvx, "Bevel"};
const XmlNS::QName kContour{&Namespaces::LegacyPvx, "Contour"};
const XmlNS::QName kMaskwell{&Namespaces::LegacyPvx, "Maskwell"};
const XmlNS::QName kClone{&Namespaces::LegacyPvx, "Clone"};
const XmlNS::QName kLens{&Namespaces::LegacyPvx, "Lens"};
const XmlNS::QName kTransparency{&Namespaces::LegacyPvx, "Transparency"};
const XmlNS::QName kDistortion{&Namespaces::LegacyPvx, "Distortion"};
}  // namespace
// The twelve effect fields are Int, not bool, so an entry can hold more than set or unset. Carry's
// Flag handling applies to whole properties and does not reach these.
const Def Perspective{&kPerspective, &typeid(DataType::Int), &DataType::Int::Create};
const Def Envelope{&kEnvelope, &typeid(DataType::Int), &DataType::Int::Create};
const Def DropShadow{&kDropShadow, &typeid(DataType::Int), &DataType::Int::Create};
const Def Blend{&kBlend, &typeid(DataType::Int), &DataType::Int::Create};
const Def Extrude{&kExtrude, &typeid(DataType::Int), &DataType::Int::Create};
const Def Bevel{&kBevel, &typeid(DataType::Int), &DataType::Int::Create};
const Def Contour{&kContour, &typeid(DataType::Int), &DataType::Int::Create};
const Def Maskwell{&kMaskwell, &typeid(DataType::Int), &DataType::Int::Create};
const Def Clone{&kClone, &typeid(DataType::Int), &DataType::Int::Create};
const Def Lens{&kLens, &typeid(DataType::Int), &DataType::Int::Create};
const Def Transparency{&kTransparency, &typeid(DataType::Int), &DataType::Int::Create};
const Def Distortion{&kDistortion, &typeid(DataType::Int), &DataType::Int::Create};
}  // namespace EffectInfo
namespace ObjectInfo {
namespace {
// "Total" is a stored field like the others; nothing here derives it from the entries that follow.
const XmlNS::QName kTotal{&Namespaces::LegacyPvx, "Total"};
const XmlNS::QName kGroup{&Namespaces::LegacyPvx, "Group"};
const XmlNS::QName kCurve{&Namespaces::LegacyPvx, "Curve"};
const XmlNS::QName kRect{&Namespaces::LegacyPvx, "Rect"};
const XmlNS::QName kBitmap{&Namespaces::LegacyPvx, "Bitmap"};
const XmlNS::QName kEllipse{&Namespaces::LegacyPvx, "Ellipse"};
const XmlNS::QName kMeshFill{&Namespaces::LegacyPvx, "MeshFill"};
const XmlNS::QName kPolygon{&Namespaces::LegacyPvx, "Polygon"};
const XmlNS::QName kLinked{&Namespaces::LegacyPvx, "Linked"};
const XmlNS::QName kEmbedded{&Namespaces::LegacyPvx, "Embedded"};
const XmlNS::QName kGuideline{&Namespaces::LegacyPvx, "Guideline"};
const XmlNS::QName kDefinitions{&Namespaces::LegacyPvx, "Definitions"};
const XmlNS::QName kInstances{&Namespaces::LegacyPvx, "Instances"};
// Names one entry of the Objects value. It is unrelated to the "TextInfo" property, which has a
// group of its own.
const XmlNS::QName kText{&Namespaces::LegacyPvx, "Text"};
}  // namespace
// The fourteen Defs in this group are Int. OLE and Symbol after them are not Defs and cannot be
// used where a descriptor is expected.
const Def Total{&kTotal, &typeid(DataType::Int), &DataType::Int::Create};
const Def Group{&kGroup, &typeid(DataType::Int), &DataType::Int::Create};
const Def Curve{&kCurve, &typeid(DataType::Int), &DataType::Int::Create};
const Def Rect{&kRect, &typeid(DataType::Int), &DataType::Int::Create};
const Def Bitmap{&kBitmap, &typeid(DataType::Int), &DataType::Int::Create};
const Def Ellipse{&kEllipse, &typeid(DataType::Int), &DataType::Int::Create};
const Def MeshFill{&kMeshFill, &typeid(DataType::Int), &DataType::Int::Create};
const Def Polygon{&kPolygon, &typeid(DataType::Int), &DataType::Int::Create};
const Def Linked{&kLinked, &typeid(DataType::Int), &DataType::Int::Create};
const Def Embedded{&kEmbedded, &typeid(DataType::Int), &DataType::Int::Create};
const Def Guideline{&kGuideline, &typeid(DataType::Int), &DataType::Int::Create};
const Def Definitions{&kDefinitions, &typeid(DataType::Int), &DataType::Int::Create};
const Def Instances{&kInstances, &typeid(DataType::Int), &DataType::Int::Create};
const Def Text{&kText, &typeid(DataType::Int), &DataType::Int::Create};
// A bare name has no Def to stand in front of it, so it sits outside the unnamed namespace, is
// exported itself and goes without the k prefix.
const XmlNS::QName OLE{&Namespaces::LegacyPvx, "OLE"};
const XmlNS::QName Symbol{&Namespaces::LegacyPvx, "Symbol"};
}  // namespace ObjectInfo
namespace CurveInfo {
namespace {
// The unnamed namespace is opened again in each group that has Defs, which keeps these helper
// names out of the header and out of other files.
const XmlNS::QName kSubpaths{&Namespaces::LegacyPvx, "Subpaths"};
const XmlNS::QName kNodes{&Namespaces::LegacyPvx, "Nodes"};
const XmlNS::QName kMaxNodes{&Namespaces::LegacyPvx, "MaxNodes"};
}  // namespace
// The three curve fields are plain integers and are independent of each other here: no limit ties
// Nodes to MaxNodes.
const Def Subpaths{&kSubpaths, &typeid(DataType::Int), &DataType::Int::Create};
const Def Nodes{&kNodes, &typeid(DataType::Int), &DataType::Int::Create};
const Def MaxNodes{&kMaxNodes, &typeid(DataType::Int), &DataType::Int::Create};
}  // namespace CurveInfo
namespace BitmapInfo {
namespace {
// Plural because the field is an array. It is a different name from the document-level "Type",
// which holds a String.
const XmlNS::QName kTypes{&Namespaces::LegacyPvx, "Types"};
const XmlNS::QName kLinkPaths{&Namespaces::LegacyPvx, "LinkPaths"};
}  // namespace
// Holds integers, whereas LinkPaths below holds strings. The array classes differ, so the two Defs
// cannot share a factory.
const Def Types{&kTypes, &typeid(DataType::UnorderedIntArray),
                &DataType::UnorderedIntArray::Create};
// Unordered, like the other array fields in these groups, so code should not attach meaning to the
// position of an entry.
const Def LinkPaths{&kLinkPaths, &typeid(DataType::UnorderedStringArray),
                    &DataType::UnorderedStringArray::Create};
}  // namespace BitmapInfo
namespace TextInfo {
namespace {
// Nine of the names in this group belong to Int fields. "Languages", the last one, belongs to an
// array.
const XmlNS::QName kParagraphText{&Namespaces::LegacyPvx, "ParagraphText"};
const XmlNS::QName kArtisticText{&Namespaces::LegacyPvx, "ArtisticText"};
const XmlNS::QName kFrames{&Namespaces::LegacyPvx, "Frames"};
const XmlNS::QName kEmptyFrames{&Namespaces::LegacyPvx, "EmptyFrames"};
const XmlNS::QName kParagraphs{&Namespaces::LegacyPvx, "Paragraphs"};
const XmlNS::QName kLines{&Namespaces::LegacyPvx, "Lines"};
const XmlNS::QName kWords{&Namespaces::LegacyPvx, "Words"};
const XmlNS::QName kCharacters{&Namespaces::LegacyPvx, "Characters"};
const XmlNS::QName kDocFormatterId{&Namespaces::LegacyPvx, "DocFormatterId"};
const XmlNS::QName kLanguages{&Namespaces::LegacyPvx, "Languages"};
}  // namespace
const Def ParagraphText{&kParagraphText, &typeid(DataType::Int), &DataType::Int::Create};
const Def ArtisticText{&kArtisticText, &typeid(DataType::Int), &DataType::Int::Create};
const Def Frames{&kFrames, &typeid(DataType::Int), &DataType::Int::Create};
const Def EmptyFrames{&kEmptyFrames, &typeid(DataType::Int), &DataType::Int::Create};
const Def Paragraphs{&kParagraphs, &typeid(DataType::Int), &DataType::Int::Create};
const Def Lines{&kLines, &typeid(DataType::Int), &DataType::Int::Create};
const Def Words{&kWords, &typeid(DataType::Int), &DataType::Int::Create};
const Def Characters{&kCharacters, &typeid(DataType::Int), &DataType::Int::Create};
// Typed Int despite the Id in its name, as ProductId is; DocID is the one that uses Guid.
const Def DocFormatterId{&kDocFormatterId, &typeid(DataType::Int), &DataType::Int::Create};
// An array of integers, so one text value can list several languages, while the document-level
// Language holds one.
const Def Languages{&kLanguages, &typeid(DataType::UnorderedIntArray),
                    &DataType::UnorderedIntArray::Create};
}  // namespace TextInfo
namespace FillInfo {
namespace {
// kNone, kColors, kPalettes and kSpotColors appear again under OutlineInfo. Each set lives in the
// unnamed namespace of its own group, so the Defs below bind to the names next to them.
const XmlNS::QName kNone{&Namespaces::LegacyPvx, "None"};
const XmlNS::QName kUniform{&Namespaces::LegacyPvx, "Uniform"};
const XmlNS::QName kFountain{&Namespaces::LegacyPvx, "Fountain"};
const XmlNS::QName kTexture{&Namespaces::LegacyPvx, "Texture"};
const XmlNS::QName kPostscript{&Namespaces::LegacyPvx, "Postscript"};
const XmlNS::QName kHatch{&Namespaces::LegacyPvx, "Hatch"};
const XmlNS::QName kPattern{&Namespaces::LegacyPvx, "Pattern"};
const XmlNS::QName kColors{&Namespaces::LegacyPvx, "Colors"};
const XmlNS::QName kPalettes{&Namespaces::LegacyPvx, "Palettes"};
const XmlNS::QName kSpotColors{&Namespaces::LegacyPvx, "SpotColors"};
}  // namespace
// The first seven fill fields are integers and the last three are string arrays. A new field needs
// both a name above and a Def here, plus a declaration in the header.
const Def None{&kNone, &typeid(DataType::Int), &DataType::Int::Create};
const Def Uniform{&kUniform, &typeid(DataType::Int), &DataType::Int::Create};
const Def Fountain{&kFountain, &typeid(DataType::Int), &DataType::Int::Create};
const Def Texture{&kTexture, &typeid(DataType::Int), &DataType::Int::Create};
const Def Postscript{&kPostscript, &typeid(DataType::Int), &DataType::Int::Create};
const Def Hatch{&kHatch, &typeid(DataType::Int), &DataType::Int::Create};
const Def Pattern{&kPattern, &typeid(DataType::Int), &DataType::Int::Create};
// Colors are listed as strings here and not as structured values, so this field uses the generic
// array class and needs no group.
const Def Colors{&kColors, &typeid(DataType::UnorderedStringArray),
                 &DataType::UnorderedStringArray::Create};
const Def Palettes{&kPalettes, &typeid(DataType::UnorderedStringArray),
                   &DataType::UnorderedStringArray::Create};
const Def SpotColors{&kSpotColors, &typeid(DataType::UnorderedStringArray),
                     &DataType::UnorderedStringArray::Create};
}  // namespace FillInfo
namespace OutlineInfo {
namespace {
// "None", "Colors", "Palettes" and "SpotColors" give the same qualified names as in FillInfo. In a
// document only the enclosing Fills or Outlines value tells them apart, so a search by name alone
// could hit the wrong one.
const XmlNS::QName kNone{&Namespaces::LegacyPvx, "None"};
const XmlNS::QName kSolid{&Namespaces::LegacyPvx, "Solid"};
const XmlNS::QName kDashed{&Namespaces::LegacyPvx, "Dashed"};
const XmlNS::QName kEnhanced{&Namespaces::LegacyPvx, "Enhanced"};
const XmlNS::QName kBehindFill{&Namespaces::LegacyPvx, "BehindFill"};
const XmlNS::QName kHairline{&Namespaces::LegacyPvx, "Hairline"};
const XmlNS::QName kScalePen{&Namespaces::LegacyPvx, "ScalePen"};
const XmlNS::QName kColors{&Namespaces::LegacyPvx, "Colors"};
const XmlNS::QName kPalettes{&Namespaces::LegacyPvx, "Palettes"};
const XmlNS::QName kSpotColors{&Namespaces::LegacyPvx, "SpotColors"};
}  // namespace
// Same layout as FillInfo, seven integers and then three string arrays, but with separate Def
// objects. Comparing descriptors by address therefore keeps fill and outline fields apart.
const Def None{&kNone, &typeid(DataType::Int), &DataType::Int::Create};
const Def Solid{&kSolid, &typeid(DataType::Int), &DataType::Int::Create};
const Def Dashed{&kDashed, &typeid(DataType::Int), &DataType::Int::Create};
const Def Enhanced{&kEnhanced, &typeid(DataType::Int), &DataType::Int::Create};
const Def BehindFill{&kBehindFill, &typeid(DataType::Int), &DataType::Int::Create};
const Def Hairline{&kHairline, &typeid(DataType::Int), &DataType::Int::Create};
const Def ScalePen{&kScalePen, &typeid(DataType::Int), &DataType::Int::Create};
// Points to this group's own kColors. The text equals the fill one, but the name object does not.
const Def Colors{&kColors, &typeid(DataType::UnorderedStringArray),
                 &DataType::UnorderedStringArray::Create};
const Def Palettes{&kPalettes, &typeid(DataType::UnorderedStringArray),
                   &DataType::UnorderedStringArray::Create};
const Def SpotColors{&kSpotColors, &typeid(DataType::UnorderedStringArray),
                     &DataType::UnorderedStringArray::Create};
}  // namespace OutlineInfo
namespace ColorInfo {
namespace {
const XmlNS::QName kName{&Namespaces::LegacyPvx, "Name"};
// The lower-case first letter is part of the name in the document, so the variable simply puts k
// in front of it. "Name" above starts with a capital, and the two styles must not be evened out.
const XmlNS::QName kcolorMode{&Namespaces::LegacyPvx, "colorMode"};
const XmlNS::QName krenderingIntent{&Namespaces::LegacyPvx, "renderingIntent"};
}  // namespace
// The only String among the Fields descriptors; the other text fields there are string arrays.
const Def Name{&kName, &typeid(DataType::String), &DataType::String::Create};
const Def colorMode{&kcolorMode, &typeid(DataType::Int), &DataType::Int::Create};
const Def renderingIntent{&krenderingIntent, &typeid(DataType::Int), &DataType::Int::Create};
// From here on the group has bare names. Code that uses them must supply the value type itself,
// because there is no type_info or Create function to ask.
const XmlNS::QName Profiles{&Namespaces::LegacyPvx, "Profiles"};
const XmlNS::QName Rgb{&Namespaces::LegacyPvx, "Rgb"};
const XmlNS::QName Cmyk{&Namespaces::LegacyPvx, "Cmyk"};
const XmlNS::QName Grayscale{&Namespaces::LegacyPvx, "Grayscale"};
}  // namespace ColorInfo
namespace CgiRect {
// The four sides are bare names in lower case. With no Def in this group, there is no unnamed
// namespace either.
const XmlNS::QName left{&Namespaces::LegacyPvx, "left"};
const XmlNS::QName right{&Namespaces::LegacyPvx, "right"};
const XmlNS::QName top{&Namespaces::LegacyPvx, "top"};
const XmlNS::QName bottom{&Namespaces::LegacyPvx, "bottom"};
}  // namespace CgiRect
namespace OpenMetadataProperties {
// Capitalised, while the four names after it are lower case. Both forms must be kept as written to
// match existing documents.
const XmlNS::QName Property{&Namespaces::LegacyPvx, "Property"};
const XmlNS::QName fmtid{&Namespaces::LegacyPvx, "fmtid"};
const XmlNS::QName propid{&Namespaces::LegacyPvx, "propid"};
const XmlNS::QName type{&Namespaces::LegacyPvx, "type"};
// Last of the bare names. Like "type", it is an ordinary lower-case name in the legacy namespace
// and carries no type information of its own.
const XmlNS::QName array{&Namespaces::LegacyPvx, "array"};
}  // namespace OpenMetadataProperties
}  // namespace Fields

}  // namespace PvxSchema::Legacy
