// Reads an XML file (the first argument, else a small sample) and prints its namespace-resolved
// tree, then the events the SAX reader reports for it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"
#include "xml/sax/xml_sax.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

// Each prefix is declared on the element that first needs it or on its parent, so namespace lookup
// has to go through enclosing elements: dc, declared on rdf:Description, serves both of its
// children.
const char* kSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<x:meta xmlns:x="urn:example:meta/">
  <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
    <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
      <dc:title xml:lang="en">A &amp; B</dc:title>
      <dc:format>image/png</dc:format>
    </rdf:Description>
  </rdf:RDF>
</x:meta>
)";

// Prints the node, then its children in document order, by recursion, so the call depth equals the
// depth of the tree. Each level adds two spaces: main starts the root at depth 1, so dc:title,
// three levels below, gets 8. A node without a namespace shows empty braces.
void PrintNode(const XmlNS::Node& node, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::printf("%s{%s}%s", indent.c_str(), node.ns ? node.ns->uri.GetString() : "",
                node.localName.GetString());
    for (const auto& [key, value] : node.attributes)
        std::printf(" {%s}%s=\"%s\"", key.ns ? key.ns->uri.GetString() : "", key.local.GetString(),
                    value.GetString());
    // Text is printed for leaf nodes only; text that stands beside child elements is left out.
    if (!node.text.IsEmpty() && node.children.empty())
        std::printf(" text \"%s\"", node.text.GetString());
    std::printf("\n");
    for (const XmlNS::Node* child : node.children) PrintNode(*child, depth + 1);
}

// The returned std::string copies the bytes before the temporary conversion result is destroyed at
// the end of the statement.
std::string Narrow(WXmlSax::Text text) {
    const WexoPlatform::WexoStringT<wchar_t> wide(text);
    return WexoUtils::String::WideToMultiByte(wide.GetString(), CP_UTF8).GetString();
}

// Handlers for the SAX reader. They keep no state between calls and print names just as the reader
// hands them over, with no namespace lookup.
struct Events {
    bool Start(WXmlSax::Text name, const std::vector<WXmlSax::Attribute>& attributes) {
        std::printf("start %s", Narrow(name).c_str());
        for (const auto& a : attributes)
            std::printf(" %s=\"%s\"", Narrow(a.name).c_str(), Narrow(a.value).c_str());
        std::printf("\n");
        return true;
    }
    bool End(WXmlSax::Text name) {
        std::printf("end %s\n", Narrow(name).c_str());
        return true;
    }
    bool Characters(WXmlSax::Text text) {
        const std::string chars = Narrow(text);
        // Skips the indentation between elements. An empty run is skipped too, since the search
        // then also gives npos.
        if (chars.find_first_not_of(" \n\t") != std::string::npos)
            std::printf("characters \"%s\"\n", chars.c_str());
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    // A writable array, because mkdtemp replaces the X characters in place; the cleanup at the end
    // needs the resulting name.
    char folder[] = "/tmp/wexo-xml-example-XXXXXX";
    if (argc > 1) {
        path = argv[1];
    } else {
        if (!mkdtemp(folder)) return 1;
        path = std::string(folder) + "/sample.xml";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 1;
        std::fputs(kSample, file);
        // Closing flushes the sample to disk, which must happen before the readers below open it
        // by path.
        std::fclose(file);
    }
    const auto wide = WexoUtils::String::Utf8ToWide(path.c_str());

    Wexo::XmlFile file(wide.GetString());
    auto document = XmlNS::Document::FromTiXmlDocument(file.document);
    // A failure here does not end the program: the SAX pass still runs on the same path and alone
    // decides the exit status.
    if (file.document.Error() || !document) {
        std::printf("%s: no XML tree (%s)\n", path.c_str(), file.document.ErrorDesc());
    } else {
        std::printf("Tree of %s:\n", path.c_str());
        PrintNode(*document->root, 1);
    }

    std::printf("SAX events:\n");
    WXmlSax sax;
    Events events;
    // The delegates are bound to the address of events, which must stay alive until Parse returns.
    sax.OnStartElement =
        WexoUtils::Delegate<bool(WXmlSax::Text, const std::vector<WXmlSax::Attribute>&)>::
            FromMethod<&Events::Start>(&events);
    sax.OnEndElement = WexoUtils::Delegate<bool(WXmlSax::Text)>::FromMethod<&Events::End>(&events);
    sax.OnCharacters =
        WexoUtils::Delegate<bool(WXmlSax::Text)>::FromMethod<&Events::Characters>(&events);
    const bool parsed = sax.Parse(wide.GetString());
    std::printf("parsed: %s\n", parsed ? "yes" : "no");

    // Only the generated sample is deleted, never a file named by the user. The file goes first
    // because rmdir removes only empty folders.
    if (argc <= 1) {
        std::remove(path.c_str());
        rmdir(folder);
    }
    return parsed ? 0 : 1;
}
