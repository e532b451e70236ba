// Stored metadata is outside input: any packet reads into a container, every property reads
// through its descriptor and writes back, both legacy conversions run on it, and every packet
// written parses again (one without a root is refused as empty).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/metadata/legacy_conversion.h"
#include "xml/metadata/schema.h"
#include "xml/tree/xml_file.h"

namespace {

namespace Zip = ZipContainerSchema::Metadata;
namespace Pvx = PvxSchema::Metadata;

// Holds pointers to the descriptors, so one loop can read and write back properties of different
// value types. A property missing from this table is not exercised by that loop.
const Metadata::Property::Def* const kDescriptors[] = {
    &Zip::Title,           &Zip::Description,
    &Zip::Author,          &Zip::LastAuthor,
    &Zip::Subject,         &Zip::Copyright,
    &Zip::Revision,        &Zip::Keywords,
    &Zip::Notes,           &Zip::Language,
    &Zip::Identifier,      &Zip::DocumentID,
    &Zip::InstanceID,      &Zip::CreatorTool,
    &Zip::CreateDate,      &Zip::ModifyDate,
    &Zip::MetadataDate,    &Zip::Rating,
    &Zip::Format,          &Zip::SubFormat,
    &Zip::Version,         &Zip::DerivedFrom,
    &Zip::ContentVersion,  &Zip::OpenMetadata,
    &Pvx::CoreVersion,     &Pvx::BuildNumber,
    &Pvx::AppVersion,      &Pvx::Locale,
    &Pvx::Platform,        &Pvx::ProductId,
    &Pvx::ProductName,     &Pvx::ClipRect,
    &Pvx::FontsUsed,       &Pvx::ColorSpace,
    &Pvx::NumLayers,       &Pvx::NumPages,
    &Pvx::PageWidth,       &Pvx::PageHeight,
    &Pvx::PageDimensions,  &Pvx::PageSizeName,
    &Pvx::PageOrientation, &Pvx::EmbeddedOleObjects,
    &Pvx::ResolutionX,     &Pvx::ResolutionY,
    &Pvx::FontsEmbedded,   &Pvx::EffectInfo,
    &Pvx::ObjectInfo,      &Pvx::CurveInfo,
    &Pvx::BitmapInfo,      &Pvx::TextInfo,
    &Pvx::Styles,          &Pvx::FillInfo,
    &Pvx::OutlineInfo,     &Pvx::ColorInfo,
    &Pvx::Template::Sided, &Pvx::Template::Folds,
    &Pvx::Template::Type,  &Pvx::Template::Industry,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Wexo::XmlFile file(text.c_str());
    Metadata::Container container(Metadata::Container::ReadXmpDocument(file.document));
    for (const Metadata::Property::Def* def : kDescriptors) {
        // The loop changes the container as it goes, so later descriptors are read from a
        // container that already holds the values written for earlier ones. The string form is
        // read only to run its conversion; its result is dropped.
        const WexoUtils::Any value = container.GetMetadata(*def);
        container.GetStringMetadata(*def);
        // An empty value is not written back, so a property that yields nothing does not reach the
        // setter.
        if (!value.IsEmpty()) container.SetMetadata(container.FindDescription(), *def, value);
    }
    // The conversions start from a second reading of the document, because the loop above has
    // already rewritten properties in the first container.
    const Metadata::Container legacy(Metadata::Container::ReadXmpDocument(file.document));
    // All three pointers are made before the first pass, so both conversions have run before
    // anything is printed. The first points to the local container, the other two to heap objects
    // that the loop deletes.
    for (const Metadata::Container* result :
         {&container, new Metadata::Container(ConvertFromLegacyMetadata(legacy)),
          new Metadata::Container(ConvertToLegacyMetadata(legacy))}) {
        TiXmlPrinter printer;
        XmlNS::Document::ToXmlFile(result->document)->document.Accept(&printer);
        // Without a tree only the declaration is written, which is no document to read.
        const bool written = result->document && result->document->root;
        // Both sides are truth values, and equality is the failure: a packet with a root that
        // gives a parse error (true, true), or a rootless one that is accepted (false, false).
        if (Wexo::XmlFile(printer.CStr()).document.Error() == written) std::abort();
        if (result != &container) delete result;
    }
    return 0;
}
