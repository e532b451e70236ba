/*
 * Converts between a TinyXML document and the node tree through the root element alone; comments
 * beside the root are not carried over.
 */
#include "xml/tree/document.h"

#include <tinyxml.h>

#include "xml/tree/xml_file.h"

namespace XmlNS {

std::unique_ptr<Document> Document::FromTiXmlDocument(const TiXmlDocument& document) {
    const TiXmlElement* element = document.FirstChildElement();
    if (!element) return nullptr;
    std::unique_ptr<Node> root = Node::FromTiXmlElement(element, nullptr);
    // A root whose name is no XML name could not be written back.
    if (!Node::IsLocalName(root->localName)) return nullptr;
    return std::make_unique<Document>(root.release(), false);
}

std::unique_ptr<Wexo::XmlFile> Document::ToXmlFile(const std::unique_ptr<Document>& document) {
    auto file = std::make_unique<Wexo::XmlFile>();
    file->AddDeclaration();
    // Linked after the declaration to follow it in the output; TinyXML then owns the element.
    if (document && document->root) file->document.LinkEndChild(document->root->ToTiXmlElement());
    return file;
}

}  // namespace XmlNS
