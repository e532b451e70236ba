/*
 * Assembles the description by which the container code handles fill packages: their types, main
 * part, default metadata and the function that creates a fill from XML.
 */
#include "containers/fills/fill_container_data_factory.h"

#include "containers/fills/cc_license.h"
#include "containers/fills/fill_info.h"
#include "containers/fills/fill_schema.h"
#include "xml/metadata/namespaces.h"

namespace {

// Kept at namespace scope because the description holds its address after the call has returned.
const XmlNS::QName kCcLicense{&Metadata::Namespaces::Cc, "License"};

}  // namespace

SubtypeClass FillContainerDataFactory::operator()() const {
    SubtypeClass fill;
    fill.mimeTypes.emplace_back(kFillMimeType);
    fill.mainPart = L"fill.xml";
    const std::string_view license = CcAttributionLicenseText();
    // These pointers refer straight into the licence text, which lives as long as the process.
    fill.defaultMetadataBegin = license.data();
    fill.defaultMetadataEnd = license.data() + license.size();
    fill.defaultMetadataNamespace = &Metadata::Namespaces::Cc;
    fill.defaultMetadataElement = &kCcLicense;
    fill.rootElement = &FillContainerSchema::Names::fill;
    fill.contentType = kFillContentType;
    fill.factory = &CreateFillInfoFromXml;
    return fill;
}
