/*
 * Converts plain metadata structs to and from XML, driven by tables instead of code per struct.
 * For each struct there are qualified names, a table of property descriptors and a table that ties
 * each descriptor to a struct member. WriteStruct and ReadStruct walk the member table and let the
 * descriptors handle the single values, and a macro at the end stamps out the serializer classes'
 * methods on top of these two. The tables are constant and shared by both directions, so a field
 * is written and read under the same name and type.
 */
#include "xml/metadata/complex_types.h"

#include <variant>

#include "xml/metadata/namespaces.h"

namespace Metadata {

namespace {

// GCC 12 at -O2 warns about the member accesses of the variant alternatives a table never holds
// (a list member of an all-integer struct), code it has already proved unreachable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif

using WString = WexoPlatform::WexoStringW;

// One field: its descriptor and the member that holds it.
template <class V>
struct FieldRef {
    // Points into one of the static descriptor tables below and owns nothing. The variant lists
    // the member types a struct may use: integer, string, list of strings and list of integers. A
    // field of another type needs a new alternative there, and the visitors in WriteStruct and
    // ReadStruct then have to compile for it as well.
    const Property::Def* def;
    std::variant<int32_t V::*, WString V::*, std::vector<WString> V::*, std::vector<int> V::*>
        member;
};

// CgiRect
namespace CgiRectNames {
// The descriptor tables store the addresses of these names, not copies. An address of a static
// object is a compile-time constant, which is what lets the tables be constexpr even where a name
// itself is built at start-up.
const XmlNS::QName left{&Namespaces::Rect, "left"};
const XmlNS::QName right{&Namespaces::Rect, "right"};
const XmlNS::QName top{&Namespaces::Rect, "top"};
const XmlNS::QName bottom{&Namespaces::Rect, "bottom"};
}  // namespace CgiRectNames
// A row gives the XML name, the type identity and the function that creates the serializer. The
// last two must name the same data type, and that type has to fit the struct member: Int goes with
// int32_t here. The sequence left, right, top, bottom differs from the member order of the Windows
// RECT, which does no harm because values are bound by member pointer and not by position.
constexpr Property::Def kCgiRectFields[] = {
    {&CgiRectNames::left, &typeid(DataType::Int), &DataType::Int::Create},
    {&CgiRectNames::right, &typeid(DataType::Int), &DataType::Int::Create},
    {&CgiRectNames::top, &typeid(DataType::Int), &DataType::Int::Create},
    {&CgiRectNames::bottom, &typeid(DataType::Int), &DataType::Int::Create},
};
// Rows are paired with the descriptors by explicit index: entry 1 joins the name "right" to
// tagRECT::right. The compiler can't check this pairing, so two swapped integer rows would still
// build and would exchange their values in the file. A new field needs a row in both tables.
// Member pointers don't convert between value types, so a member has to match one of the variant's
// types exactly.
const FieldRef<tagRECT> kCgiRectMembers[] = {
    {&kCgiRectFields[0], &tagRECT::left},
    {&kCgiRectFields[1], &tagRECT::right},
    {&kCgiRectFields[2], &tagRECT::top},
    {&kCgiRectFields[3], &tagRECT::bottom},
};

// EffectInfo
namespace EffectInfoNames {
// The names of one struct share one XML namespace, here InEff, and sit in a C++ namespace of their
// own so that another struct can reuse a plain word.
const XmlNS::QName Perspective{&Namespaces::InEff, "Perspective"};
const XmlNS::QName Envelope{&Namespaces::InEff, "Envelope"};
const XmlNS::QName DropShadow{&Namespaces::InEff, "DropShadow"};
const XmlNS::QName Blend{&Namespaces::InEff, "Blend"};
const XmlNS::QName Extrude{&Namespaces::InEff, "Extrude"};
const XmlNS::QName Bevel{&Namespaces::InEff, "Bevel"};
const XmlNS::QName Contour{&Namespaces::InEff, "Contour"};
const XmlNS::QName Maskwell{&Namespaces::InEff, "Maskwell"};
const XmlNS::QName Clone{&Namespaces::InEff, "Clone"};
const XmlNS::QName Lens{&Namespaces::InEff, "Lens"};
const XmlNS::QName Transparency{&Namespaces::InEff, "Transparency"};
const XmlNS::QName Distortion{&Namespaces::InEff, "Distortion"};
}  // namespace EffectInfoNames
// Twelve integer fields, indices 0 to 11. A descriptor without a row in the member table below
// would be neither written nor read, because both directions walk the member table.
constexpr Property::Def kEffectInfoFields[] = {
    {&EffectInfoNames::Perspective, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Envelope, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::DropShadow, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Blend, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Extrude, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Bevel, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Contour, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Maskwell, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Clone, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Lens, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Transparency, &typeid(DataType::Int), &DataType::Int::Create},
    {&EffectInfoNames::Distortion, &typeid(DataType::Int), &DataType::Int::Create},
};
// To check a row, count down the descriptors: index 9 is Lens, and its row points to
// EffectInfo::Lens. Inserting a descriptor in the middle shifts the later indices, so the rows
// after it must be renumbered here; appending at the end avoids that.
const FieldRef<ComplexTypes::EffectInfo> kEffectInfoMembers[] = {
    {&kEffectInfoFields[0], &ComplexTypes::EffectInfo::Perspective},
    {&kEffectInfoFields[1], &ComplexTypes::EffectInfo::Envelope},
    {&kEffectInfoFields[2], &ComplexTypes::EffectInfo::DropShadow},
    {&kEffectInfoFields[3], &ComplexTypes::EffectInfo::Blend},
    {&kEffectInfoFields[4], &ComplexTypes::EffectInfo::Extrude},
    {&kEffectInfoFields[5], &ComplexTypes::EffectInfo::Bevel},
    {&kEffectInfoFields[6], &ComplexTypes::EffectInfo::Contour},
    {&kEffectInfoFields[7], &ComplexTypes::EffectInfo::Maskwell},
    {&kEffectInfoFields[8], &ComplexTypes::EffectInfo::Clone},
    {&kEffectInfoFields[9], &ComplexTypes::EffectInfo::Lens},
    {&kEffectInfoFields[10], &ComplexTypes::EffectInfo::Transparency},
    {&kEffectInfoFields[11], &ComplexTypes::EffectInfo::Distortion},
};

// ObjectInfo
namespace ObjectInfoNames {
// Total is a stored value like its neighbours. Nothing in this code adds up the other counts or
// checks them against it, so whoever fills the struct has to keep them consistent.
const XmlNS::QName Total{&Namespaces::InObj, "Total"};
const XmlNS::QName Group{&Namespaces::InObj, "Group"};
const XmlNS::QName Curve{&Namespaces::InObj, "Curve"};
// Unrelated to Namespaces::Rect, which is the XML namespace of the CgiRect fields; this is the
// element name "Rect" inside InObj.
const XmlNS::QName Rect{&Namespaces::InObj, "Rect"};
const XmlNS::QName Bitmap{&Namespaces::InObj, "Bitmap"};
const XmlNS::QName Ellipse{&Namespaces::InObj, "Ellipse"};
const XmlNS::QName MeshFill{&Namespaces::InObj, "MeshFill"};
const XmlNS::QName Polygon{&Namespaces::InObj, "Polygon"};
const XmlNS::QName OLELinked{&Namespaces::InObj, "OLELinked"};
const XmlNS::QName OLEEmbedded{&Namespaces::InObj, "OLEEmbedded"};
const XmlNS::QName Guideline{&Namespaces::InObj, "Guideline"};
const XmlNS::QName SymbolDefinitions{&Namespaces::InObj, "SymbolDefinitions"};
const XmlNS::QName SymbolInstances{&Namespaces::InObj, "SymbolInstances"};
const XmlNS::QName Text{&Namespaces::InObj, "Text"};
}  // namespace ObjectInfoNames
// Fourteen integer fields, indices 0 to 13. The XML names are part of the stored format: renaming
// one makes ReadStruct look for the new name, and data stored under the old one would no longer be
// found.
constexpr Property::Def kObjectInfoFields[] = {
    {&ObjectInfoNames::Total, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::Group, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::Curve, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::Rect, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::Bitmap, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::Ellipse, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::MeshFill, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::Polygon, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::OLELinked, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::OLEEmbedded, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::Guideline, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::SymbolDefinitions, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::SymbolInstances, &typeid(DataType::Int), &DataType::Int::Create},
    {&ObjectInfoNames::Text, &typeid(DataType::Int), &DataType::Int::Create},
};
// The row for SymbolDefinitions uses index 11 and the one for SymbolInstances index 12; both are
// int32_t, so mixing them up would pass the compiler unnoticed.
const FieldRef<ComplexTypes::ObjectInfo> kObjectInfoMembers[] = {
    {&kObjectInfoFields[0], &ComplexTypes::ObjectInfo::Total},
    {&kObjectInfoFields[1], &ComplexTypes::ObjectInfo::Group},
    {&kObjectInfoFields[2], &ComplexTypes::ObjectInfo::Curve},
    {&kObjectInfoFields[3], &ComplexTypes::ObjectInfo::Rect},
    {&kObjectInfoFields[4], &ComplexTypes::ObjectInfo::Bitmap},
    {&kObjectInfoFields[5], &ComplexTypes::ObjectInfo::Ellipse},
    {&kObjectInfoFields[6], &ComplexTypes::ObjectInfo::MeshFill},
    {&kObjectInfoFields[7], &ComplexTypes::ObjectInfo::Polygon},
    {&kObjectInfoFields[8], &ComplexTypes::ObjectInfo::OLELinked},
    {&kObjectInfoFields[9], &ComplexTypes::ObjectInfo::OLEEmbedded},
    {&kObjectInfoFields[10], &ComplexTypes::ObjectInfo::Guideline},
    {&kObjectInfoFields[11], &ComplexTypes::ObjectInfo::SymbolDefinitions},
    {&kObjectInfoFields[12], &ComplexTypes::ObjectInfo::SymbolInstances},
    {&kObjectInfoFields[13], &ComplexTypes::ObjectInfo::Text},
};

// CurveInfo
namespace CurveInfoNames {
// MaxNodes is kept as given, like the two counts before it; no code here derives it from Nodes or
// Subpaths.
const XmlNS::QName Subpaths{&Namespaces::InCrv, "Subpaths"};
const XmlNS::QName Nodes{&Namespaces::InCrv, "Nodes"};
const XmlNS::QName MaxNodes{&Namespaces::InCrv, "MaxNodes"};
}  // namespace CurveInfoNames
constexpr Property::Def kCurveInfoFields[] = {
    {&CurveInfoNames::Subpaths, &typeid(DataType::Int), &DataType::Int::Create},
    {&CurveInfoNames::Nodes, &typeid(DataType::Int), &DataType::Int::Create},
    {&CurveInfoNames::MaxNodes, &typeid(DataType::Int), &DataType::Int::Create},
};
// Three rows are enough for a complete struct. WriteStruct and ReadStruct deduce the array length
// from the table, so no separate count has to be kept in step when a row is added.
const FieldRef<ComplexTypes::CurveInfo> kCurveInfoMembers[] = {
    {&kCurveInfoFields[0], &ComplexTypes::CurveInfo::Subpaths},
    {&kCurveInfoFields[1], &ComplexTypes::CurveInfo::Nodes},
    {&kCurveInfoFields[2], &ComplexTypes::CurveInfo::MaxNodes},
};

// BitmapInfo
namespace BitmapInfoNames {
// These two use the PvxInfo namespace, so the prefix pattern of the neighbouring structs can't be
// used to guess it.
const XmlNS::QName Types{&Namespaces::PvxInfo, "Types"};
const XmlNS::QName LinkPaths{&Namespaces::PvxInfo, "LinkPaths"};
}  // namespace BitmapInfoNames
// Both fields hold lists, so the descriptors use array types in place of Int. The two lists travel
// independently: nothing here ties an entry of Types to the entry of LinkPaths at the same index
// or compares their lengths.
constexpr Property::Def kBitmapInfoFields[] = {
    {&BitmapInfoNames::Types, &typeid(DataType::UnorderedIntArray),
     &DataType::UnorderedIntArray::Create},
    {&BitmapInfoNames::LinkPaths, &typeid(DataType::UnorderedStringArray),
     &DataType::UnorderedStringArray::Create},
};
// Types selects the vector<int> alternative of FieldRef and LinkPaths the vector<WString> one. A
// list member must be paired with an array descriptor of the same element type, or the value read
// back would not have the type that ReadStruct asks for.
const FieldRef<ComplexTypes::BitmapInfo> kBitmapInfoMembers[] = {
    {&kBitmapInfoFields[0], &ComplexTypes::BitmapInfo::Types},
    {&kBitmapInfoFields[1], &ComplexTypes::BitmapInfo::LinkPaths},
};

// TextInfo
namespace TextInfoNames {
// The C++ identifiers repeat the XML text by convention only; what reaches the file is the string
// in quotes.
const XmlNS::QName ParagraphText{&Namespaces::InTxt, "ParagraphText"};
const XmlNS::QName ArtisticText{&Namespaces::InTxt, "ArtisticText"};
const XmlNS::QName Frames{&Namespaces::InTxt, "Frames"};
const XmlNS::QName EmptyFrames{&Namespaces::InTxt, "EmptyFrames"};
const XmlNS::QName Paragraphs{&Namespaces::InTxt, "Paragraphs"};
const XmlNS::QName Lines{&Namespaces::InTxt, "Lines"};
const XmlNS::QName Words{&Namespaces::InTxt, "Words"};
const XmlNS::QName Characters{&Namespaces::InTxt, "Characters"};
const XmlNS::QName DocFormatterId{&Namespaces::InTxt, "DocFormatterId"};
const XmlNS::QName Languages{&Namespaces::InTxt, "Languages"};
}  // namespace TextInfoNames
// Nine integers come first, followed by Languages as an integer list at index 9. Mixed types are
// no trouble for the generic code, because the type is chosen per row.
constexpr Property::Def kTextInfoFields[] = {
    {&TextInfoNames::ParagraphText, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::ArtisticText, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::Frames, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::EmptyFrames, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::Paragraphs, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::Lines, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::Words, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::Characters, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::DocFormatterId, &typeid(DataType::Int), &DataType::Int::Create},
    {&TextInfoNames::Languages, &typeid(DataType::UnorderedIntArray),
     &DataType::UnorderedIntArray::Create},
};
// For the first nine rows the visitors run with an int32_t member pointer, and for Languages with
// a vector<int> one, all within the same loop.
const FieldRef<ComplexTypes::TextInfo> kTextInfoMembers[] = {
    {&kTextInfoFields[0], &ComplexTypes::TextInfo::ParagraphText},
    {&kTextInfoFields[1], &ComplexTypes::TextInfo::ArtisticText},
    {&kTextInfoFields[2], &ComplexTypes::TextInfo::Frames},
    {&kTextInfoFields[3], &ComplexTypes::TextInfo::EmptyFrames},
    {&kTextInfoFields[4], &ComplexTypes::TextInfo::Paragraphs},
    {&kTextInfoFields[5], &ComplexTypes::TextInfo::Lines},
    {&kTextInfoFields[6], &ComplexTypes::TextInfo::Words},
    {&kTextInfoFields[7], &ComplexTypes::TextInfo::Characters},
    {&kTextInfoFields[8], &ComplexTypes::TextInfo::DocFormatterId},
    {&kTextInfoFields[9], &ComplexTypes::TextInfo::Languages},
};

// FillInfo
namespace FillInfoNames {
// None is an ordinary field with its own element; it doesn't mean that the struct is empty or
// absent.
const XmlNS::QName None{&Namespaces::InFill, "None"};
const XmlNS::QName Uniform{&Namespaces::InFill, "Uniform"};
const XmlNS::QName Fountain{&Namespaces::InFill, "Fountain"};
const XmlNS::QName Texture{&Namespaces::InFill, "Texture"};
const XmlNS::QName Postscript{&Namespaces::InFill, "Postscript"};
const XmlNS::QName Hatch{&Namespaces::InFill, "Hatch"};
const XmlNS::QName Pattern{&Namespaces::InFill, "Pattern"};
// OutlineInfo also has Colors, Palettes and SpotColors. The words are the same, but the XML
// namespace differs, InFill here and InOtl there, so the two sets stay distinct properties.
const XmlNS::QName Colors{&Namespaces::InFill, "Colors"};
const XmlNS::QName Palettes{&Namespaces::InFill, "Palettes"};
const XmlNS::QName SpotColors{&Namespaces::InFill, "SpotColors"};
}  // namespace FillInfoNames
// Indices 0 to 6 are integers, and 7 to 9 are lists of strings.
constexpr Property::Def kFillInfoFields[] = {
    {&FillInfoNames::None, &typeid(DataType::Int), &DataType::Int::Create},
    {&FillInfoNames::Uniform, &typeid(DataType::Int), &DataType::Int::Create},
    {&FillInfoNames::Fountain, &typeid(DataType::Int), &DataType::Int::Create},
    {&FillInfoNames::Texture, &typeid(DataType::Int), &DataType::Int::Create},
    {&FillInfoNames::Postscript, &typeid(DataType::Int), &DataType::Int::Create},
    {&FillInfoNames::Hatch, &typeid(DataType::Int), &DataType::Int::Create},
    {&FillInfoNames::Pattern, &typeid(DataType::Int), &DataType::Int::Create},
    {&FillInfoNames::Colors, &typeid(DataType::UnorderedStringArray),
     &DataType::UnorderedStringArray::Create},
    {&FillInfoNames::Palettes, &typeid(DataType::UnorderedStringArray),
     &DataType::UnorderedStringArray::Create},
    {&FillInfoNames::SpotColors, &typeid(DataType::UnorderedStringArray),
     &DataType::UnorderedStringArray::Create},
};
// The counts and the lists are bound separately, so an object with Uniform at 3 and an empty
// Colors list is carried as it stands; no rule between them is enforced here.
const FieldRef<ComplexTypes::FillInfo> kFillInfoMembers[] = {
    {&kFillInfoFields[0], &ComplexTypes::FillInfo::None},
    {&kFillInfoFields[1], &ComplexTypes::FillInfo::Uniform},
    {&kFillInfoFields[2], &ComplexTypes::FillInfo::Fountain},
    {&kFillInfoFields[3], &ComplexTypes::FillInfo::Texture},
    {&kFillInfoFields[4], &ComplexTypes::FillInfo::Postscript},
    {&kFillInfoFields[5], &ComplexTypes::FillInfo::Hatch},
    {&kFillInfoFields[6], &ComplexTypes::FillInfo::Pattern},
    {&kFillInfoFields[7], &ComplexTypes::FillInfo::Colors},
    {&kFillInfoFields[8], &ComplexTypes::FillInfo::Palettes},
    {&kFillInfoFields[9], &ComplexTypes::FillInfo::SpotColors},
};

// OutlineInfo
namespace OutlineInfoNames {
// Repeats several words of FillInfoNames, None among them, which is possible because each set
// lives in its own C++ namespace.
const XmlNS::QName None{&Namespaces::InOtl, "None"};
const XmlNS::QName Solid{&Namespaces::InOtl, "Solid"};
const XmlNS::QName Dashed{&Namespaces::InOtl, "Dashed"};
const XmlNS::QName Enhanced{&Namespaces::InOtl, "Enhanced"};
const XmlNS::QName BehindFill{&Namespaces::InOtl, "BehindFill"};
const XmlNS::QName Hairline{&Namespaces::InOtl, "Hairline"};
const XmlNS::QName ScalePen{&Namespaces::InOtl, "ScalePen"};
const XmlNS::QName Colors{&Namespaces::InOtl, "Colors"};
const XmlNS::QName Palettes{&Namespaces::InOtl, "Palettes"};
const XmlNS::QName SpotColors{&Namespaces::InOtl, "SpotColors"};
}  // namespace OutlineInfoNames
// Has the same layout as the fill table, seven integers and then three string lists, but the two
// are independent and can grow apart.
constexpr Property::Def kOutlineInfoFields[] = {
    {&OutlineInfoNames::None, &typeid(DataType::Int), &DataType::Int::Create},
    {&OutlineInfoNames::Solid, &typeid(DataType::Int), &DataType::Int::Create},
    {&OutlineInfoNames::Dashed, &typeid(DataType::Int), &DataType::Int::Create},
    {&OutlineInfoNames::Enhanced, &typeid(DataType::Int), &DataType::Int::Create},
    {&OutlineInfoNames::BehindFill, &typeid(DataType::Int), &DataType::Int::Create},
    {&OutlineInfoNames::Hairline, &typeid(DataType::Int), &DataType::Int::Create},
    {&OutlineInfoNames::ScalePen, &typeid(DataType::Int), &DataType::Int::Create},
    {&OutlineInfoNames::Colors, &typeid(DataType::UnorderedStringArray),
     &DataType::UnorderedStringArray::Create},
    {&OutlineInfoNames::Palettes, &typeid(DataType::UnorderedStringArray),
     &DataType::UnorderedStringArray::Create},
    {&OutlineInfoNames::SpotColors, &typeid(DataType::UnorderedStringArray),
     &DataType::UnorderedStringArray::Create},
};
// The template argument stops a row from naming a member of another struct, but the descriptor
// pointer carries no such check. Using kFillInfoFields[7] here would compile and would store
// outline colors under the fill namespace, so take care when copying rows between the two tables.
const FieldRef<ComplexTypes::OutlineInfo> kOutlineInfoMembers[] = {
    {&kOutlineInfoFields[0], &ComplexTypes::OutlineInfo::None},
    {&kOutlineInfoFields[1], &ComplexTypes::OutlineInfo::Solid},
    {&kOutlineInfoFields[2], &ComplexTypes::OutlineInfo::Dashed},
    {&kOutlineInfoFields[3], &ComplexTypes::OutlineInfo::Enhanced},
    {&kOutlineInfoFields[4], &ComplexTypes::OutlineInfo::BehindFill},
    {&kOutlineInfoFields[5], &ComplexTypes::OutlineInfo::Hairline},
    {&kOutlineInfoFields[6], &ComplexTypes::OutlineInfo::ScalePen},
    {&kOutlineInfoFields[7], &ComplexTypes::OutlineInfo::Colors},
    {&kOutlineInfoFields[8], &ComplexTypes::OutlineInfo::Palettes},
    {&kOutlineInfoFields[9], &ComplexTypes::OutlineInfo::SpotColors},
};

// ColorInfo
namespace ColorInfoNames {
// The three profile names are strings, in contrast to the two integer settings after them.
const XmlNS::QName RgbProfileName{&Namespaces::InClr, "RgbProfileName"};
const XmlNS::QName CmykProfileName{&Namespaces::InClr, "CmykProfileName"};
const XmlNS::QName GrayscaleProfileName{&Namespaces::InClr, "GrayscaleProfileName"};
const XmlNS::QName ColorMode{&Namespaces::InClr, "ColorMode"};
const XmlNS::QName RenderingIntent{&Namespaces::InClr, "RenderingIntent"};
}  // namespace ColorInfoNames
// ColorMode and RenderingIntent pass through as plain integers; no range check or mapping to named
// values happens on either path.
constexpr Property::Def kColorInfoFields[] = {
    {&ColorInfoNames::RgbProfileName, &typeid(DataType::String), &DataType::String::Create},
    {&ColorInfoNames::CmykProfileName, &typeid(DataType::String), &DataType::String::Create},
    {&ColorInfoNames::GrayscaleProfileName, &typeid(DataType::String), &DataType::String::Create},
    {&ColorInfoNames::ColorMode, &typeid(DataType::Int), &DataType::Int::Create},
    {&ColorInfoNames::RenderingIntent, &typeid(DataType::Int), &DataType::Int::Create},
};
// The first three rows pick the WString alternative, so a profile name that is not found reads
// back as a default string, while the last two fall back to 0.
const FieldRef<ComplexTypes::ColorInfo> kColorInfoMembers[] = {
    {&kColorInfoFields[0], &ComplexTypes::ColorInfo::RgbProfileName},
    {&kColorInfoFields[1], &ComplexTypes::ColorInfo::CmykProfileName},
    {&kColorInfoFields[2], &ComplexTypes::ColorInfo::GrayscaleProfileName},
    {&kColorInfoFields[3], &ComplexTypes::ColorInfo::ColorMode},
    {&kColorInfoFields[4], &ComplexTypes::ColorInfo::RenderingIntent},
};
// Writes one struct as child elements of the given element, one call per table row. The serializer
// passes itself in so that its own Accepts decides which values are let through, and the array
// reference lets the compiler deduce N from the table.
template <class V, size_t N>
void WriteStruct(const DataSerializer& self, Container& container, XmlNS::Node* element,
                 const WexoUtils::Any& value, const FieldRef<V> (&fields)[N]) {
    // A value of a foreign type ends the call before the element is touched, so no partly filled
    // struct is left behind.
    if (!self.Accepts(value)) return;
    // Takes a copy of the struct; the default-constructed V is the fallback if the Any can't
    // deliver one.
    const V data = value.TryGet<V>(V());
    // Without an element there is no parent for the children, so the call ends quietly.
    if (!element) return;
    // Table order is the order in which the fields are handed over: left, right, top, bottom for a
    // CgiRect.
    for (const FieldRef<V>& field : fields) {
        // The visitor runs once, for the alternative the row holds, and wraps that member's value
        // in an Any of its own type. For the row of "left" this is data.left as an integer.
        // Capturing data by reference is fine because the lambda is used up within the statement.
        const WexoUtils::Any item =
            std::visit([&data](auto member) { return WexoUtils::Any(data.*member); }, field.member);
        // Zeros and empty lists are passed on like other values; this loop does not skip defaults.
        field.def->factory()->WriteChild(container, element, *field.def->name, item);
    }
    // Runs once, after the last field has been handed over, and is not reached on the early
    // returns above.
    Rdf::FinishStruct(container, element);
}

// Mirrors WriteStruct with the same table. The result is an Any holding a full V, or an empty Any
// if the element has no struct node.
template <class V, size_t N>
WexoUtils::Any ReadStruct(Container& container, XmlNS::Node* element,
                          const FieldRef<V> (&fields)[N]) {
    // The fields are looked up on the node answered here, which need not be the element itself.
    XmlNS::Node* node = Rdf::GetStructNode(element);
    // An empty Any lets the caller tell a missing struct from one whose fields are all zero.
    if (!node) return WexoUtils::Any();
    // The braces value-initialize the struct, so the integers of a plain aggregate such as tagRECT
    // start at 0 and not at random values.
    V data{};
    for (const FieldRef<V>& field : fields) {
        // The lookup goes by descriptor, not by position, so the loop itself doesn't depend on the
        // order of the children in the XML.
        const WexoUtils::Any item = container.ReadProperty(node, *field.def);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(data.*member)>;
                // For an lvalue such as data.left, decltype yields int32_t&, and the reference has
                // to be removed before T can be used as a value type. T() is the fallback for a
                // field that is missing or of another type: 0, an empty string or an empty list.
                // One bad field therefore doesn't discard the rest of the struct.
                data.*member = item.TryGet<T>(T());
            },
            field.member);
    }
    // Moving saves a copy of the strings and lists; data is not used afterwards.
    return WexoUtils::Any(std::move(data));
}

}  // namespace

namespace DataType {

// Defines the three methods of one serializer class. Name serves twice, as the class and, pasted
// into k##Name##Members, as the table: CgiRect leads to kCgiRectMembers. Value is a separate
// argument because class and struct can have different names, as with CgiRect and tagRECT. Accepts
// is the test that WriteStruct calls back through self, so both agree on the struct type.
#define WEXO_METADATA_STRUCT_IMPL(Name, Value)                                                \
    bool Name::Accepts(const WexoUtils::Any& value) const {                                   \
        return value.IsTypeCompatible<Value>();                                               \
    }                                                                                         \
    void Name::Write(Container& container, XmlNS::Node* element, const WexoUtils::Any& value) \
        const {                                                                               \
        WriteStruct(*this, container, element, value, k##Name##Members);                      \
    }                                                                                         \
    WexoUtils::Any Name::Read(Container& container, XmlNS::Node* element) const {             \
        return ReadStruct(container, element, k##Name##Members);                              \
    }

// The structs are spelled with their full namespace because inside DataType a bare EffectInfo
// would name the serializer class and not the data struct. A further struct needs its names, both
// tables, a class declared in DataType and a line here; a table name that doesn't follow the
// k...Members pattern fails to compile.
WEXO_METADATA_STRUCT_IMPL(CgiRect, tagRECT)
WEXO_METADATA_STRUCT_IMPL(EffectInfo, Metadata::ComplexTypes::EffectInfo)
WEXO_METADATA_STRUCT_IMPL(ObjectInfo, Metadata::ComplexTypes::ObjectInfo)
WEXO_METADATA_STRUCT_IMPL(CurveInfo, Metadata::ComplexTypes::CurveInfo)
WEXO_METADATA_STRUCT_IMPL(BitmapInfo, Metadata::ComplexTypes::BitmapInfo)
WEXO_METADATA_STRUCT_IMPL(TextInfo, Metadata::ComplexTypes::TextInfo)
WEXO_METADATA_STRUCT_IMPL(FillInfo, Metadata::ComplexTypes::FillInfo)
WEXO_METADATA_STRUCT_IMPL(OutlineInfo, Metadata::ComplexTypes::OutlineInfo)
WEXO_METADATA_STRUCT_IMPL(ColorInfo, Metadata::ComplexTypes::ColorInfo)

#undef WEXO_METADATA_STRUCT_IMPL

}  // namespace DataType

}  // namespace Metadata
