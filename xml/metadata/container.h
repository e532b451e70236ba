// The XMP metadata document of a container (x:xmpmeta > rdf:RDF > rdf:Description), read and
// written property by property through descriptors, and the helpers that fix the RDF layout of
// values: simple values, property elements, list items and structs.
#pragma once

#include <memory>

#include "foundation/core/any.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "xml/metadata/serializer.h"
#include "xml/tree/document.h"

class TiXmlDocument;

namespace Metadata {

class WEXO_EXPORT Container {
public:
    using WString = WexoPlatform::WexoStringT<wchar_t>;

    // A new empty document, marked modified.
    Container();
    explicit Container(std::unique_ptr<XmlNS::Document> document);

    // x:xmpmeta > rdf:RDF > rdf:Description with an empty rdf:about; modified.
    static std::unique_ptr<XmlNS::Document> CreateEmptyDocument();
    // The stored packet with all its descriptions merged into the first; not modified; empty
    // when the DOM document has no element.
    static std::unique_ptr<XmlNS::Document> ReadXmpDocument(const TiXmlDocument& dom);

    // The root when it is an rdf:Description, else the first one depth first; null when none.
    XmlNS::Node* FindDescription() const;
    WexoUtils::Any GetMetadata(const Property::Def& def);
    // Empty for a null node or an absent property.
    WexoUtils::Any ReadProperty(XmlNS::Node* node, const Property::Def& def);
    // A non-empty value is written through the descriptor's type (replacing the property); an
    // empty one removes the node's first child element of that name, marking the document
    // modified when something went.
    void SetMetadata(XmlNS::Node* node, const Property::Def& def, const WexoUtils::Any& value);
    // Removes every property element and attribute of the description in that URI, then the
    // declarations left unused; modified when something went.
    void RemoveNamespace(const XmlNS::NamespaceDecl& decl);

    // The property as text: a language alternative's default text, a list's items joined with
    // "," (its first item for an alternative-text type), a text itself; otherwise empty.
    WString GetStringMetadata(const Property::Def& def);
    // Text converted by the descriptor's data type (language alternatives, string lists split
    // at ",", texts); other types write nothing.
    void SetStringMetadata(const Property::Def& def, const WString& text);

    // Sets the document's modified flag when there is a document.
    void MarkModified();

    std::unique_ptr<XmlNS::Document> document;
};

namespace Rdf {

using NString = WexoPlatform::WexoStringT<char>;

// An existing attribute of that name takes the text in place; else the element of that name
// (emptied) or a new one holds it. Declares the namespace on the parent when out of scope.
WEXO_EXPORT void SetSimpleValue(Container& container, XmlNS::Node* parent, const XmlNS::QName& name,
                                const char* text);
// As above; the element shares the text.
WEXO_EXPORT void SetSimpleValue(Container& container, XmlNS::Node* parent, const XmlNS::QName& name,
                                const NString& text);
// rdf:value or rdf:resource of a leaf, else its text; below a node with children, the text of
// the first rdf:value element depth first.
WEXO_EXPORT NString GetSimpleValue(const XmlNS::Node* node);
// The property element of that name, emptied and reused or new; an attribute of the name is
// removed. Null for a null parent.
WEXO_EXPORT XmlNS::Node* FindOrCreateProperty(Container& container, XmlNS::Node* parent,
                                              const XmlNS::QName& name);
// Always a new last child of that name (list items). Null for a null parent.
WEXO_EXPORT XmlNS::Node* AddProperty(Container& container, XmlNS::Node* parent,
                                     const XmlNS::QName& name);
WEXO_EXPORT bool IsStruct(const XmlNS::Node* node);
// The node whose attributes or children hold the struct's fields; null when no struct.
WEXO_EXPORT XmlNS::Node* GetStructNode(XmlNS::Node* node);
// One to five plain children become attributes; otherwise rdf:parseType="Resource".
WEXO_EXPORT void FinishStruct(Container& container, XmlNS::Node* element);

}  // namespace Rdf

}  // namespace Metadata
