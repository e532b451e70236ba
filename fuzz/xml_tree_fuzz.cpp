// XML text is outside input: the DOM parser and both tree conversions must never misbehave, and
// for namespace-well-formed text (as libxml2 judges it) the text written from the tree must read
// back into a tree that writes the same text. TinyXML also reads what is no XML; there a round
// trip may change the text, but nothing may fail.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

std::string RoundTrip(const char* text) {
    Wexo::XmlFile file(text);
    auto document = XmlNS::Document::FromTiXmlDocument(file.document);
    TiXmlPrinter printer;
    XmlNS::Document::ToXmlFile(document)->document.Accept(&printer);
    return printer.CStr();
}

bool IsNamespaceWellFormed(const std::string& text) {
    xmlParserCtxtPtr context =
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
    if (!context) return false;
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(context);
    const bool good = context->wellFormed && context->nsWellFormed;
    xmlFreeDoc(context->myDoc);
    xmlFreeParserCtxt(context);
    return good;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string first = RoundTrip(text.c_str());
    const std::string second = RoundTrip(first.c_str());
    if (text.find('\0') == std::string::npos && IsNamespaceWellFormed(text) && second != first)
        std::abort();
    return 0;
}
