/*
 * Answers which getter reads a property number and which schema descriptor belongs to it. The data
 * sits in two constant tables, one for each enum, and both public overloads pass theirs to the
 * same Lookup. Lookup uses the number as an index and then compares the property stored there, so
 * position and number have to agree. A number outside the table and a row out of place end the
 * same way, in a row with no reader and no descriptor.
 */
#include "containers/managed/metadata_properties.h"

#include "xml/metadata/schema.h"

namespace WexoInterop {

namespace {

namespace Zip = ZipContainerSchema::Metadata;
namespace Pvx = PvxSchema::Metadata;
using R = MetadataReader;

// Pairs a row with its own property, which lets Lookup notice a row that sits at the wrong index.
template <class Property>
struct Row {
    Property prop;
    MetadataPropertyRow row;
};

// In number order; the lookup checks that each row sits at its number.
const Row<MetadataProperty> kZipRows[] = {
    {MetadataProperty::Title, {R::MultiLanguageString, &Zip::Title}},
    {MetadataProperty::Description, {R::MultiLanguageString, &Zip::Description}},
    {MetadataProperty::Author, {R::String, &Zip::Author}},
    {MetadataProperty::LastAuthor, {R::String, &Zip::LastAuthor}},
    {MetadataProperty::Subject, {R::MultiLanguageString, &Zip::Subject}},
    {MetadataProperty::Copyright, {R::MultiLanguageString, &Zip::Copyright}},
    {MetadataProperty::Revision, {R::Value, &Zip::Revision}},
    {MetadataProperty::Keywords, {R::MultiLanguageString, &Zip::Keywords}},
    {MetadataProperty::Notes, {R::MultiLanguageString, &Zip::Notes}},
    {MetadataProperty::Language, {R::Value, &Zip::Language}},
    {MetadataProperty::Identifier, {R::GUID, &Zip::Identifier}},
    {MetadataProperty::DocumentID, {R::GUID, &Zip::DocumentID}},
    {MetadataProperty::InstanceID, {R::GUID, &Zip::InstanceID}},
    {MetadataProperty::CreatorTool, {R::String, &Zip::CreatorTool}},
    {MetadataProperty::CreateDate, {R::Date, &Zip::CreateDate}},
    {MetadataProperty::ModifyDate, {R::Date, &Zip::ModifyDate}},
    {MetadataProperty::MetadataDate, {R::Date, &Zip::MetadataDate}},
    {MetadataProperty::Rating, {R::Value, &Zip::Rating}},
    {MetadataProperty::Format, {R::String, &Zip::Format}},
    {MetadataProperty::SubFormat, {R::String, &Zip::SubFormat}},
    {MetadataProperty::Version, {R::String, &Zip::Version}},
    {MetadataProperty::DerivedFrom, {R::GUIDList, &Zip::DerivedFrom}},
    {MetadataProperty::ContentVersion, {R::String, &Zip::ContentVersion}},
};

// The rows with R::None and nullptr hold places. Without the ClipRect row, index 9 would hold
// NumLayers, and looking up ColorSpace (9) would find a different property and give no descriptor;
// the same would happen to every row after it.
const Row<PvxMetadataProperty> kPvxRows[] = {
    {PvxMetadataProperty::CoreVersion, {R::Value, &Pvx::CoreVersion}},
    {PvxMetadataProperty::BuildNumber, {R::Value, &Pvx::BuildNumber}},
    {PvxMetadataProperty::AppVersion, {R::Value, &Pvx::AppVersion}},
    {PvxMetadataProperty::Locale, {R::Value, &Pvx::Locale}},
    {PvxMetadataProperty::Platform, {R::Value, &Pvx::Platform}},
    {PvxMetadataProperty::ProductId, {R::Value, &Pvx::ProductId}},
    {PvxMetadataProperty::ProductName, {R::String, &Pvx::ProductName}},
    {PvxMetadataProperty::ClipRect, {R::None, nullptr}},
    {PvxMetadataProperty::FontsUsed, {R::None, nullptr}},
    {PvxMetadataProperty::ColorSpace, {R::String, &Pvx::ColorSpace}},
    {PvxMetadataProperty::NumLayers, {R::Value, &Pvx::NumLayers}},
    {PvxMetadataProperty::NumPages, {R::Value, &Pvx::NumPages}},
    {PvxMetadataProperty::PageWidth, {R::Value, &Pvx::PageWidth}},
    {PvxMetadataProperty::PageHeight, {R::Value, &Pvx::PageHeight}},
    {PvxMetadataProperty::PageDimensions, {R::String, &Pvx::PageDimensions}},
    {PvxMetadataProperty::PageSizeName, {R::String, &Pvx::PageSizeName}},
    {PvxMetadataProperty::PageOrientation, {R::Value, &Pvx::PageOrientation}},
    {PvxMetadataProperty::EmbeddedOleObjects, {R::Value, &Pvx::EmbeddedOleObjects}},
    {PvxMetadataProperty::ResolutionX, {R::Value, &Pvx::ResolutionX}},
    {PvxMetadataProperty::ResolutionY, {R::Value, &Pvx::ResolutionY}},
    {PvxMetadataProperty::FontsEmbedded, {R::Value, &Pvx::FontsEmbedded}},
    {PvxMetadataProperty::EffectInfo, {R::None, nullptr}},
    {PvxMetadataProperty::ObjectInfo, {R::None, nullptr}},
    {PvxMetadataProperty::CurveInfo, {R::None, nullptr}},
    {PvxMetadataProperty::BitmapInfo, {R::None, nullptr}},
    {PvxMetadataProperty::TextInfo, {R::None, nullptr}},
    {PvxMetadataProperty::Styles, {R::None, nullptr}},
    {PvxMetadataProperty::FillInfo, {R::None, nullptr}},
    {PvxMetadataProperty::OutlineInfo, {R::None, nullptr}},
    {PvxMetadataProperty::ColorInfo, {R::None, nullptr}},
    {PvxMetadataProperty::Template_Sided, {R::String, &Pvx::Template::Sided}},
    {PvxMetadataProperty::Template_Folds, {R::String, &Pvx::Template::Folds}},
    {PvxMetadataProperty::Template_Type, {R::String, &Pvx::Template::Type}},
    {PvxMetadataProperty::Template_Industry, {R::String, &Pvx::Template::Industry}},
};

// N comes from the array itself, so a row added at the end widens the accepted range with no other
// change.
template <class Property, size_t N>
MetadataPropertyRow Lookup(const Row<Property> (&rows)[N], Property prop) {
    // A negative number becomes a huge index: -1 turns into the largest size_t, so one comparison
    // with N refuses both ends.
    const auto index = static_cast<size_t>(static_cast<int32_t>(prop));
    // The range test comes first, as rows[index] must not be read beyond the end. With the 34 rows
    // of kPvxRows, 33 is the last index and 34 is refused.
    if (index < N && rows[index].prop == prop) return rows[index].row;
    return {R::None, nullptr};
}

}  // namespace

MetadataPropertyRow GetMetadataPropertyRow(MetadataProperty prop) { return Lookup(kZipRows, prop); }

// The enum type alone picks the table: number 0 is Title in the other overload and CoreVersion
// here.
MetadataPropertyRow GetMetadataPropertyRow(PvxMetadataProperty prop) {
    return Lookup(kPvxRows, prop);
}

}  // namespace WexoInterop
