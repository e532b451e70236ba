// fill.xml is outside input: reading a description from any parsed document must never
// misbehave. What was read writes (a fountain whose transform decomposes to a zero scale may
// refuse), and what was written reads again. A tile fill written and read again writes the same
// text from its second trip on (numbers keep 15 digits, which survive the trip; a text of white
// space alone reads as no text); a fountain may not, since a degenerate transform is written with
// what its decomposition found.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "containers/fills/fill_info.h"
#include "containers/fills/fill_schema.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

std::unique_ptr<FillInfo> Read(const std::string& text, const Metadata::Container& metadata) {
    Wexo::XmlFile file(text.c_str());
    const TiXmlElement* element =
        file.document.Error() ? nullptr : file.document.FirstChildElement();
    if (element == nullptr) return nullptr;
    const std::unique_ptr<XmlNS::Node> root = XmlNS::Node::FromTiXmlElement(element, nullptr);
    if (!root) return nullptr;
    std::unique_ptr<SubtypeInfo> info = CreateFillInfoFromXml(metadata, *root);
    if (!info || !info->ReadXml(metadata, *root, {})) return nullptr;
    return std::unique_ptr<FillInfo>(static_cast<FillInfo*>(info.release()));
}

// Empty when the description refuses to write.
std::string Write(FillInfo& info, Metadata::Container& metadata) {
    auto document = std::make_unique<XmlNS::Document>(
        new XmlNS::Node(nullptr, FillContainerSchema::Names::fill));
    if (!info.WriteXml(metadata, *document->root, {})) return {};
    TiXmlPrinter printer;
    XmlNS::Document::ToXmlFile(document)->document.Accept(&printer);
    return printer.CStr();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Metadata::Container metadata;
    std::unique_ptr<FillInfo> info = Read(text, metadata);
    if (!info) return 0;
    std::unique_ptr<SubtypeInfo> clone = info->Clone();
    const FountainFillInfo* fountain = info->AsFountainFill();
    if (fountain != nullptr) {
        // Stops stay ordered and their opacity and midpoint within 0..1, whatever the text.
        for (const auto& [position, stop] : fountain->colorStops) {
            if (std::isnan(position) || !(stop.opacity >= 0 && stop.opacity <= 1) ||
                !(stop.midpoint >= 0 && stop.midpoint <= 1)) {
                std::abort();
            }
        }
    }
    const std::string first = Write(*info, metadata);
    if (first.empty()) {
        if (fountain == nullptr) std::abort();
        return 0;
    }
    std::unique_ptr<FillInfo> again = Read(first, metadata);
    if (!again) std::abort();
    if (fountain != nullptr) return 0;
    // The reader keeps white space in text, but a text of white space alone is no text node, so
    // a name of only white space reads as empty after its first trip; from the second write on,
    // the text is stable.
    const std::string second = Write(*again, metadata);
    std::unique_ptr<FillInfo> third = Read(second, metadata);
    if (!third || Write(*third, metadata) != second) std::abort();
    return 0;
}
