/*
 * Binds the metadata properties to their XML names and serializers. Behind a descriptor stand
 * three pointers: to a file-local qualified name, to the type_info of a serializer class, and to
 * that class's factory. Code that holds a descriptor can thus find the property by name and make
 * the object that converts its value. Type and factory have to name the same class, which the
 * compiler does not check. The aliases stand at file scope because inside the schema namespaces a
 * plain Metadata means the schema's own namespace.
 */
#include "xml/metadata/schema.h"

#include "xml/metadata/namespaces.h"

using Metadata::Property::Def;
namespace DataType = Metadata::DataType;
namespace Namespaces = Metadata::Namespaces;

namespace ZipContainerSchema::Metadata {

namespace {
// The descriptors keep the addresses of these names, so the names must be objects of static
// lifetime. They are local to this file; other code reaches them through a descriptor's name
// pointer.
const XmlNS::QName kTitle{&Namespaces::Dc, "title"};
const XmlNS::QName kDescription{&Namespaces::Dc, "description"};
// The written name is creator, although the descriptor is called Author. Changing the string would
// stop documents already written from matching.
const XmlNS::QName kAuthor{&Namespaces::Dc, "creator"};
const XmlNS::QName kLastAuthor{&Namespaces::Wexo, "LastAuthor"};
// Lives in the library's namespace, so a dc:subject element is a different name and does not match
// it.
const XmlNS::QName kSubject{&Namespaces::Wexo, "Subject"};
const XmlNS::QName kCopyright{&Namespaces::Dc, "rights"};
const XmlNS::QName kRevision{&Namespaces::Wexo, "Revision"};
const XmlNS::QName kKeywords{&Namespaces::Wexo, "Keywords"};
const XmlNS::QName kNotes{&Namespaces::Wexo, "Notes"};
const XmlNS::QName kLanguage{&Namespaces::Wexo, "Language"};
const XmlNS::QName kIdentifier{&Namespaces::Dc, "identifier"};
const XmlNS::QName kDocumentID{&Namespaces::XmpMM, "DocumentID"};
const XmlNS::QName kInstanceID{&Namespaces::XmpMM, "InstanceID"};
const XmlNS::QName kCreatorTool{&Namespaces::Xmp, "CreatorTool"};
const XmlNS::QName kCreateDate{&Namespaces::Xmp, "CreateDate"};
const XmlNS::QName kModifyDate{&Namespaces::Xmp, "ModifyDate"};
const XmlNS::QName kMetadataDate{&Namespaces::Xmp, "MetadataDate"};
const XmlNS::QName kRating{&Namespaces::Xmp, "Rating"};
const XmlNS::QName kFormat{&Namespaces::Dc, "format"};
const XmlNS::QName kSubFormat{&Namespaces::Wexo, "SubFormat"};
const XmlNS::QName kVersion{&Namespaces::Wexo, "Version"};
// This is not the DerivedFrom of the XMP media management namespace: it belongs to Wexo, unlike
// DocumentID and InstanceID above.
const XmlNS::QName kDerivedFrom{&Namespaces::Wexo, "DerivedFrom"};
const XmlNS::QName kContentVersion{&Namespaces::Wexo, "ContentVersion"};
const XmlNS::QName kOpenMetadata{&Namespaces::Wexo, "OpenMetadata"};
}  // namespace

// The type_info is that of the serializer class, not of the value. Here the class is
// AltLangStringArray and the value it carries is a MultiLanguageString.
const Def Title{&kTitle, &typeid(DataType::AltLangStringArray),
                &DataType::AltLangStringArray::Create};
const Def Description{&kDescription, &typeid(DataType::AltLangStringArray),
                      &DataType::AltLangStringArray::Create};
// Carries a vector of strings whose order counts, whereas LastAuthor below carries a single
// string.
const Def Author{&kAuthor, &typeid(DataType::OrderedStringArray),
                 &DataType::OrderedStringArray::Create};
const Def LastAuthor{&kLastAuthor, &typeid(DataType::String), &DataType::String::Create};
const Def Subject{&kSubject, &typeid(DataType::AltLangStringArray),
                  &DataType::AltLangStringArray::Create};
const Def Copyright{&kCopyright, &typeid(DataType::AltLangStringArray),
                    &DataType::AltLangStringArray::Create};
// A plain integer, unlike Version and ContentVersion, which are text.
const Def Revision{&kRevision, &typeid(DataType::Int), &DataType::Int::Create};
const Def Keywords{&kKeywords, &typeid(DataType::AltLangStringArray),
                   &DataType::AltLangStringArray::Create};
const Def Notes{&kNotes, &typeid(DataType::AltLangStringArray),
                &DataType::AltLangStringArray::Create};
// The language is held as a number, not as a language code in text form.
const Def Language{&kLanguage, &typeid(DataType::Int), &DataType::Int::Create};
// Identifier, DocumentID and InstanceID share one serializer and differ in their names alone, so a
// mix-up between them would not show in the value type.
const Def Identifier{&kIdentifier, &typeid(DataType::Guid), &DataType::Guid::Create};
const Def DocumentID{&kDocumentID, &typeid(DataType::Guid), &DataType::Guid::Create};
const Def InstanceID{&kInstanceID, &typeid(DataType::Guid), &DataType::Guid::Create};
const Def CreatorTool{&kCreatorTool, &typeid(DataType::String), &DataType::String::Create};
// The three dates carry a WexoUtils::Time and are independent entries: nothing here updates
// ModifyDate or MetadataDate when another property changes.
const Def CreateDate{&kCreateDate, &typeid(DataType::Date), &DataType::Date::Create};
const Def ModifyDate{&kModifyDate, &typeid(DataType::Date), &DataType::Date::Create};
const Def MetadataDate{&kMetadataDate, &typeid(DataType::Date), &DataType::Date::Create};
// Held as a double, so a rating need not be a whole number.
const Def Rating{&kRating, &typeid(DataType::Double), &DataType::Double::Create};
const Def Format{&kFormat, &typeid(DataType::String), &DataType::String::Create};
const Def SubFormat{&kSubFormat, &typeid(DataType::String), &DataType::String::Create};
const Def Version{&kVersion, &typeid(DataType::String), &DataType::String::Create};
// An ordered list of GUIDs, so a document can name more than one source and their sequence is part
// of the value.
const Def DerivedFrom{&kDerivedFrom, &typeid(DataType::OrderedGuidArray),
                      &DataType::OrderedGuidArray::Create};
const Def ContentVersion{&kContentVersion, &typeid(DataType::String), &DataType::String::Create};
// Carries a vector of OpenMetadataProperty. The legacy shape has a serializer of its own for
// custom properties, which this descriptor does not use.
const Def OpenMetadata{&kOpenMetadata, &typeid(DataType::UnorderedOMPArray),
                       &DataType::UnorderedOMPArray::Create};

}  // namespace ZipContainerSchema::Metadata

namespace PvxSchema::Metadata {

namespace {
// This unnamed namespace is nested in PvxSchema::Metadata and is separate from the one above, so a
// name could occur in both without a clash.
const XmlNS::QName kCoreVersion{&Namespaces::Pvx, "CoreVersion"};
const XmlNS::QName kBuildNumber{&Namespaces::Pvx, "BuildNumber"};
const XmlNS::QName kAppVersion{&Namespaces::Pvx, "AppVersion"};
const XmlNS::QName kLocale{&Namespaces::Pvx, "Locale"};
const XmlNS::QName kPlatform{&Namespaces::Pvx, "Platform"};
const XmlNS::QName kProductId{&Namespaces::Pvx, "ProductId"};
const XmlNS::QName kProductName{&Namespaces::Pvx, "ProductName"};
const XmlNS::QName kClipRect{&Namespaces::Pvx, "ClipRect"};
// From here to ColorInfo the names belong to the fileinfo namespace, whose URI extends that of
// Pvx. A property moved between the two groups would get another URI and no longer match existing
// documents.
const XmlNS::QName kFontsUsed{&Namespaces::PvxInfo, "FontsUsed"};
const XmlNS::QName kColorSpace{&Namespaces::PvxInfo, "ColorSpace"};
const XmlNS::QName kNumLayers{&Namespaces::PvxInfo, "NumLayers"};
const XmlNS::QName kNumPages{&Namespaces::PvxInfo, "NumPages"};
const XmlNS::QName kPageWidth{&Namespaces::PvxInfo, "PageWidth"};
const XmlNS::QName kPageHeight{&Namespaces::PvxInfo, "PageHeight"};
const XmlNS::QName kPageDimensions{&Namespaces::PvxInfo, "PageDimensions"};
const XmlNS::QName kPageSizeName{&Namespaces::PvxInfo, "PageSizeName"};
const XmlNS::QName kPageOrientation{&Namespaces::PvxInfo, "PageOrientation"};
const XmlNS::QName kEmbeddedOleObjects{&Namespaces::PvxInfo, "EmbeddedOleObjects"};
const XmlNS::QName kResolutionX{&Namespaces::PvxInfo, "ResolutionX"};
const XmlNS::QName kResolutionY{&Namespaces::PvxInfo, "ResolutionY"};
const XmlNS::QName kFontsEmbedded{&Namespaces::PvxInfo, "FontsEmbedded"};
// Effects, and Objects below it, are written without the Info ending that the descriptors have;
// CurveInfo and the later structures keep it.
const XmlNS::QName kEffectInfo{&Namespaces::PvxInfo, "Effects"};
const XmlNS::QName kObjectInfo{&Namespaces::PvxInfo, "Objects"};
const XmlNS::QName kCurveInfo{&Namespaces::PvxInfo, "CurveInfo"};
const XmlNS::QName kBitmapInfo{&Namespaces::PvxInfo, "BitmapInfo"};
const XmlNS::QName kTextInfo{&Namespaces::PvxInfo, "TextInfo"};
const XmlNS::QName kStyles{&Namespaces::PvxInfo, "Styles"};
const XmlNS::QName kFillInfo{&Namespaces::PvxInfo, "FillInfo"};
const XmlNS::QName kOutlineInfo{&Namespaces::PvxInfo, "OutlineInfo"};
const XmlNS::QName kColorInfo{&Namespaces::PvxInfo, "ColorInfo"};
// The Template part of these constants is not written: the first becomes pvt:Sided.
const XmlNS::QName kTemplateSided{&Namespaces::Pvt, "Sided"};
const XmlNS::QName kTemplateFolds{&Namespaces::Pvt, "Folds"};
const XmlNS::QName kTemplateType{&Namespaces::Pvt, "Type"};
const XmlNS::QName kTemplateIndustry{&Namespaces::Pvt, "Industry"};
}  // namespace

const Def CoreVersion{&kCoreVersion, &typeid(DataType::Int), &DataType::Int::Create};
const Def BuildNumber{&kBuildNumber, &typeid(DataType::Int), &DataType::Int::Create};
const Def AppVersion{&kAppVersion, &typeid(DataType::Int), &DataType::Int::Create};
const Def Locale{&kLocale, &typeid(DataType::Int), &DataType::Int::Create};
const Def Platform{&kPlatform, &typeid(DataType::Int), &DataType::Int::Create};
const Def ProductId{&kProductId, &typeid(DataType::Int), &DataType::Int::Create};
const Def ProductName{&kProductName, &typeid(DataType::String), &DataType::String::Create};
// Carries a tagRECT, for which CgiRect is the serializer class.
const Def ClipRect{&kClipRect, &typeid(DataType::CgiRect), &DataType::CgiRect::Create};
// Takes the same vector of strings as Author but through the unordered serializer, so callers
// should not rely on the order of the entries.
const Def FontsUsed{&kFontsUsed, &typeid(DataType::UnorderedStringArray),
                    &DataType::UnorderedStringArray::Create};
const Def ColorSpace{&kColorSpace, &typeid(DataType::String), &DataType::String::Create};
const Def NumLayers{&kNumLayers, &typeid(DataType::Int), &DataType::Int::Create};
const Def NumPages{&kNumPages, &typeid(DataType::Int), &DataType::Int::Create};
const Def PageWidth{&kPageWidth, &typeid(DataType::Double), &DataType::Double::Create};
const Def PageHeight{&kPageHeight, &typeid(DataType::Double), &DataType::Double::Create};
// Separate text, not computed from PageWidth and PageHeight. Code that changes the page size has
// to keep the three in step.
const Def PageDimensions{&kPageDimensions, &typeid(DataType::String), &DataType::String::Create};
const Def PageSizeName{&kPageSizeName, &typeid(DataType::String), &DataType::String::Create};
const Def PageOrientation{&kPageOrientation, &typeid(DataType::Int), &DataType::Int::Create};
const Def EmbeddedOleObjects{&kEmbeddedOleObjects, &typeid(DataType::Bool),
                             &DataType::Bool::Create};
const Def ResolutionX{&kResolutionX, &typeid(DataType::Double), &DataType::Double::Create};
const Def ResolutionY{&kResolutionY, &typeid(DataType::Double), &DataType::Double::Create};
const Def FontsEmbedded{&kFontsEmbedded, &typeid(DataType::Bool), &DataType::Bool::Create};
// The DataType qualifier is needed here and on the structures below: a bare EffectInfo would mean
// the descriptor being defined, not the serializer class. The struct it carries has the same name
// again in ComplexTypes.
const Def EffectInfo{&kEffectInfo, &typeid(DataType::EffectInfo), &DataType::EffectInfo::Create};
const Def ObjectInfo{&kObjectInfo, &typeid(DataType::ObjectInfo), &DataType::ObjectInfo::Create};
const Def CurveInfo{&kCurveInfo, &typeid(DataType::CurveInfo), &DataType::CurveInfo::Create};
const Def BitmapInfo{&kBitmapInfo, &typeid(DataType::BitmapInfo), &DataType::BitmapInfo::Create};
const Def TextInfo{&kTextInfo, &typeid(DataType::TextInfo), &DataType::TextInfo::Create};
const Def Styles{&kStyles, &typeid(DataType::UnorderedStringArray),
                 &DataType::UnorderedStringArray::Create};
const Def FillInfo{&kFillInfo, &typeid(DataType::FillInfo), &DataType::FillInfo::Create};
const Def OutlineInfo{&kOutlineInfo, &typeid(DataType::OutlineInfo),
                      &DataType::OutlineInfo::Create};
// Uses the RDF-shaped serializer; the class of the same name in DataType::Legacy is a different
// type with a different type_info.
const Def ColorInfo{&kColorInfo, &typeid(DataType::ColorInfo), &DataType::ColorInfo::Create};
namespace Template {
// The nested namespace keeps general words such as Type out of PvxSchema::Metadata. The kTemplate
// names are still found, since lookup goes on into the enclosing namespace.
const Def Sided{&kTemplateSided, &typeid(DataType::String), &DataType::String::Create};
const Def Folds{&kTemplateFolds, &typeid(DataType::String), &DataType::String::Create};
const Def Type{&kTemplateType, &typeid(DataType::String), &DataType::String::Create};
const Def Industry{&kTemplateIndustry, &typeid(DataType::String), &DataType::String::Create};
}  // namespace Template

}  // namespace PvxSchema::Metadata
