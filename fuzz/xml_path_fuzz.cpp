// Element paths come from callers' data: any path either finds or creates elements, or answers
// null and leaves the document as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/tree/xml_file.h"

namespace {

std::string Print(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
