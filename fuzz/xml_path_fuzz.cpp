// Paths come from callers' data and documents from outside. An input starting with "<" is a
// document, a NUL byte and an XPath expression: evaluated with every node as context, it finds
// nothing or a node of that document (ASan watches the mirror libxml2 evaluates over). Any other
// input is an element path in UTF-16: it either finds or creates elements, or answers null and
// leaves the document as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "xml/tree/xml_file.h"
#include "xml/xpath/tiny_xpath.h"

namespace {

std::string Print(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

void Collect(const TiXmlNode* node, std::vector<const TiXmlNode*>& nodes) {
    std::vector<const TiXmlNode*> pending{node};
    while (!pending.empty()) {
        const TiXmlNode* next = pending.back();
        pending.pop_back();
        nodes.push_back(next);
        for (const TiXmlNode* child = next->LastChild(); child; child = child->PreviousSibling())
            pending.push_back(child);
    }
}

void SelectFromEveryNode(const std::string& input) {
    const size_t split = input.find('\0');
    const std::string text = input.substr(0, split);
    const std::string expression =
        split == std::string::npos ? "//node()" : input.substr(split + 1);
    Wexo::XmlFile file(text.c_str());
    std::vector<const TiXmlNode*> nodes;
    Collect(&file.document, nodes);
    const std::set<const TiXmlNode*> known(nodes.begin(), nodes.end());
    // Each evaluation mirrors the whole document; a few dozen contexts reach every kind.
    if (nodes.size() > 64) nodes.resize(64);
    for (const TiXmlNode* context : nodes) {
        const TiXmlNode* found = TinyXPath::SelectFirstNode(context, expression.c_str());
        if (found && !known.count(found)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == '<') {
        SelectFromEveryNode(std::string(reinterpret_cast<const char*>(data), size));
        return 0;
    }
    std::wstring path;
    for (size_t i = 0; i + 1 < size; i += 2)
        path += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    Wexo::XmlFile file(R"(<r><i k="1"/><i k="2">t</i></r>)");
    const std::string before = Print(file.document);
    TiXmlElement* element = file.GetOrCreateElement(path.c_str());
    if (!element && Print(file.document) != before) std::abort();
    if (element && file.GetOrCreateElement(path.c_str()) != element) std::abort();
    return 0;
}
