// font.xml is outside input: reading records from any element must never misbehave, and a record
// read from an element writes attributes that read back into a record writing the same ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "containers/fonts/font_schema.h"
#include "containers/fonts/font_tpk_info.h"
#include "xml/tree/node.h"
#include "xml/tree/xml_file.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The record's attributes as written on a "font" element, in the element's order.
Attributes Written(const FontTpkInfo& record) {
    XmlNS::Node root(nullptr, FontSchema::fonts);
    XmlNS::Node* font = root.AddChild(FontSchema::font);
    record.WriteXml(nullptr, font);
    Attributes attributes;
    for (const auto& [key, value] : font->attributes) {
        attributes.emplace_back(key.local.GetString(), value.GetString());
    }
    return attributes;
}

// The record written under a fresh "fonts" root; the root owns the "font" child.
std::unique_ptr<XmlNS::Node> Write(const FontTpkInfo& record) {
    auto root = std::make_unique<XmlNS::Node>(nullptr, FontSchema::fonts);
    record.WriteXml(nullptr, root->AddChild(FontSchema::font));
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Wexo::XmlFile file(text.c_str());
    const TiXmlElement* element = file.document.FirstChildElement();
    if (file.document.Error() || element == nullptr) return 0;
    const auto root = XmlNS::Node::FromTiXmlElement(element, nullptr);
    if (!root) return 0;
    for (const XmlNS::Node* child : root->children) {
        FontTpkInfo record;
        if (!record.ReadXml(child)) continue;
        const auto written = Write(record);
        FontTpkInfo again;
        if (!again.ReadXml(written->children.front())) std::abort();
        if (Written(again) != Written(record)) std::abort();
    }
    return 0;
}
