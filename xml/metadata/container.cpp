/*
 * Keeps an XMP packet as a node tree and reads, writes and removes properties in it. Incoming XML
 * is rebuilt into one xmpmeta, RDF and Description chain, and the property calls work on that
 * description. The container finds the node, while the data type made by the property's factory
 * converts between a WexoUtils::Any and XML. The Rdf functions handle elements and attributes; a
 * struct's element is filled with field children first and then passed to FinishStruct, which
 * chooses its final form. Changes set the document's modified flag through MarkModified.
 */
#include "xml/metadata/container.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/core/multi_language_string.h"
#include "foundation/strings/string_utils.h"
#include "xml/metadata/data_types.h"
#include "xml/metadata/namespaces.h"

namespace Metadata {

namespace {

using XmlNS::Node;
using WString = Container::WString;

// Compares the URI text, not the declarations, so the same namespace under two prefixes matches. A
// null on either side gives false.
bool SameUri(const XmlNS::NamespaceDecl* decl, const char* uri) {
    return decl && uri && decl->uri == uri;
}

constexpr size_t kDescriptionRoom = 32;
constexpr size_t kDescriptionNamespaceRoom = 8;

bool HasElementChildren(const Node* node) { return !node->children.empty(); }

// Declares the name's namespace on the parent when none is in scope; the declaration in scope.
const XmlNS::NamespaceDecl* DeclareInScope(Node* parent, const XmlNS::QName& name) {
    return name.ns ? parent->FindOrDeclareNamespace(*name.ns) : nullptr;
}

// GetAttribute(name) != null once DeclareInScope answered `decl`, without a second lookup.
bool HasAttribute(const Node* parent, const XmlNS::NamespaceDecl* decl, const XmlNS::QName& name) {
    return decl && name.ns->uri && name.local && !parent->attributes.empty() &&
           parent->attributes.find(XmlNS::AttributeName{decl, name.local}) !=
               parent->attributes.end();
}

// parent->AddChild(name) once DeclareInScope answered `decl`: the child takes the declaration
// instead of looking it up again. A name without URI is left to AddChild, which declares it.
Node* AppendChild(Node* parent, const XmlNS::NamespaceDecl* decl, const XmlNS::QName& name) {
    if (!decl || !name.ns->uri) return parent->AddChild(name);
    Node* child = parent->AddChild(XmlNS::QName{nullptr, name.local});
    child->ns = decl;
    return child;
}

// Gives the description the enclosing declarations its subtree uses, so a clone keeps every
// name's namespace wherever the stored packet declared it.
void AdoptEnclosingDeclarations(Node* description) {
    for (const Node* above = description->parent; above; above = above->parent) {
        for (const XmlNS::NamespaceDecl* decl : above->namespaces) {
            if (description->FindNamespaceByUri(decl->uri) != decl) continue;  // shadowed or own
            if (!description->IsNamespaceUsed(*decl)) continue;
            auto copy = std::make_unique<XmlNS::NamespaceDecl>(*decl);
            // The description may already use this prefix for another URI, so the copy can be
            // renamed; the URI is what identifies the namespace.
            description->MakeUniquePrefix(*copy);
            description->namespaces.push_back(copy.release());
        }
    }
}

// A property may sit in the description as an attribute or as a child element, so both are
// searched. Names match by URI and local part, since the two sides come from trees with their own
// declarations.
bool HoldsName(const Node* description, const XmlNS::NamespaceDecl* ns,
               const XmlNS::String& local) {
    for (const auto& [key, value] : description->attributes)
        if (key.ns && key.ns->uri == ns->uri && key.local == local) return true;
    for (const Node* child : description->children)
        if (child->ns && child->ns->uri == ns->uri && child->localName == local) return true;
    return false;
}

}  // namespace

Container::Container() : document(CreateEmptyDocument()) {}

// A null document is tolerated: FindDescription then returns null and MarkModified does nothing.
Container::Container(std::unique_ptr<XmlNS::Document> document) : document(std::move(document)) {}

std::unique_ptr<XmlNS::Document> Container::CreateEmptyDocument() {
    auto root = std::make_unique<Node>(nullptr, Names::XmpMeta);
    Node* rdf = root->AddChild(Names::RDF);
    Node* description = rdf->AddChild(Names::Description);
    description->SetAttribute(Names::About, "");
    // A packet's description takes its properties in a handful of namespaces: room for a full
    // one up front instead of growing one property at a time.
    description->children.reserve(kDescriptionRoom);
    description->namespaces.reserve(kDescriptionNamespaceRoom);
    return std::make_unique<XmlNS::Document>(root.release(), true);
}

// Folds the rdf:Description elements directly under the RDF into one: the first is cloned whole
// and later ones add their properties to it. A source without any leaves an RDF with no
// description, so GetMetadata answers with an empty Any.
std::unique_ptr<XmlNS::Document> Container::ReadXmpDocument(const TiXmlDocument& dom) {
    std::unique_ptr<XmlNS::Document> source = XmlNS::Document::FromTiXmlDocument(dom);
    if (!source) return nullptr;
    auto root = std::make_unique<Node>(nullptr, Names::XmpMeta);
    Node* rdf = root->AddChild(Names::RDF);

    Node* packet = source->root->FindElement(Names::XmpMeta, true);
    if (!packet) packet = source->root;
    Node* storedRdf = packet->FindElement(Names::RDF, false);
    Node* merged = nullptr;
    for (Node* description : storedRdf ? storedRdf->children : std::vector<Node*>()) {
        if (!description->HasName(Names::Description)) continue;
        // Must precede the cloning, because the elements above the description, with their
        // declarations, are not copied.
        AdoptEnclosingDeclarations(description);
        if (!merged) {
            merged = description->Clone(rdf, nullptr);
            continue;
        }
        for (const Node* property : description->children) property->Clone(merged, merged);
        // Attribute-form properties join unless the merged description already names them.
        for (const auto& [key, value] : description->attributes) {
            if (!key.ns ||
                (SameUri(key.ns, Names::About.ns->uri) && key.local == Names::About.local))
                continue;
            if (HoldsName(merged, key.ns, key.local)) continue;
            // The key has to point to a declaration in the new tree, as the source tree is
            // destroyed on return.
            const XmlNS::NamespaceDecl* decl = merged->FindOrDeclareNamespace(*key.ns);
            merged->attributes.emplace(XmlNS::AttributeKey{decl, key.local}, value);
        }
    }
    return std::make_unique<XmlNS::Document>(root.release(), false);
}

Node* Container::FindDescription() const {
    if (!document || !document->root) return nullptr;
    return document->root->FindElement(Names::Description, true);
}

WexoUtils::Any Container::GetMetadata(const Property::Def& def) {
    return ReadProperty(FindDescription(), def);
}

WexoUtils::Any Container::ReadProperty(Node* node, const Property::Def& def) {
    if (!node) return WexoUtils::Any();
    return def.factory()->ReadChild(*this, node, *def.name);
}

// A value goes to the property's data type for writing. An empty Any removes instead: the first
// child element of that name is deleted, and if there is none the document is not marked as
// modified.
void Container::SetMetadata(Node* node, const Property::Def& def, const WexoUtils::Any& value) {
    if (!node) return;
    if (!value.IsEmpty()) {
        def.factory()->WriteChild(*this, node, *def.name, value);
        return;
    }
    for (auto it = node->children.begin(); it != node->children.end(); ++it) {
        if ((*it)->HasName(*def.name)) {
            delete *it;
            node->children.erase(it);
            MarkModified();
            return;
        }
    }
}

void Container::RemoveNamespace(const XmlNS::NamespaceDecl& decl) {
    Node* description = FindDescription();
    if (!description) return;
    bool removed = false;
    std::erase_if(description->children, [&](Node* child) {
        if (!child->ns || child->ns->uri != decl.uri) return false;
        // The vector holds raw pointers and erase_if drops only those, so the node is freed here.
        delete child;
        removed = true;
        return true;
    });
    removed |= std::erase_if(description->attributes, [&](const auto& entry) {
                   return entry.first.ns && entry.first.ns->uri == decl.uri;
               }) != 0;
    // Comes after both removals, when their names no longer keep a declaration in use. decl may
    // itself be among those dropped, so it must not be read afterwards.
    description->DropUnusedNamespaces();
    if (removed) MarkModified();
}

// Flattens a property into one string. An alternative array gives its first item, other string
// arrays are joined, so a and b become a,b, and values that are not text, such as numbers, give an
// empty string.
WString Container::GetStringMetadata(const Property::Def& def) {
    const WexoUtils::Any value = GetMetadata(def);
    if (value.IsTypeCompatible<MultiLanguageString>())
        return value.Get<MultiLanguageString>().GetLangString(WString());
    if (value.IsTypeCompatible<std::vector<WString>>()) {
        const auto& items = value.Get<std::vector<WString>>();
        if (items.empty()) return WString();
        if (*def.type == typeid(DataType::AlternativeStringArray)) return items.front();
        WString joined;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) joined += L',';
            joined += items[i];
        }
        return joined;
    }
    if (value.IsTypeCompatible<WString>()) return value.Get<WString>();
    return WString();
}

// Goes by the declared type, as the text alone cannot tell which value to build. Array types split
// at commas, so a,b is stored as two items. Types not listed leave the document untouched.
void Container::SetStringMetadata(const Property::Def& def, const WString& text) {
    const std::type_info& type = *def.type;
    if (type == typeid(DataType::AltLangStringArray)) {
        MultiLanguageString languages;
        languages.SetLangString(WString(), text);
        SetMetadata(FindDescription(), def, WexoUtils::Any(languages));
    } else if (type == typeid(DataType::OrderedStringArray) ||
               type == typeid(DataType::UnorderedStringArray) ||
               type == typeid(DataType::AlternativeStringArray)) {
        SetMetadata(FindDescription(), def,
                    WexoUtils::Any(WexoUtils::String::Split(text, L',', true, false)));
    } else if (type == typeid(DataType::String)) {
        SetMetadata(FindDescription(), def, WexoUtils::Any(text));
    }
}

void Container::MarkModified() {
    if (document) document->modified = true;
}

namespace Rdf {

void SetSimpleValue(Container& container, Node* parent, const XmlNS::QName& name,
                    const char* text) {
    // The explicit NString selects the other overload; passing the pointer on would call this one
    // again.
    SetSimpleValue(container, parent, name, NString(text ? text : ""));
}

// Keeps the form the property already has: an attribute stays one, an element is emptied and
// reused, and a missing property becomes a new element.
void SetSimpleValue(Container& container, Node* parent, const XmlNS::QName& name,
                    const NString& text) {
    if (!parent) return;
    const XmlNS::NamespaceDecl* decl = DeclareInScope(parent, name);
    if (HasAttribute(parent, decl, name)) {
        parent->SetAttribute(name, text);
    } else if (Node* element = parent->FindElement(name, false)) {
        element->Clear();
        element->SetText(text);
    } else {
        AppendChild(parent, decl, name)->SetText(text);
    }
    container.MarkModified();
}

// The node must not be null. Without children, rdf:value wins over rdf:resource, and both over the
// text. With children, a nested rdf:value supplies the text, so a Description wrapping an
// rdf:value of 7 reads as 7; without one the result is empty.
NString GetSimpleValue(const Node* node) {
    if (!HasElementChildren(node)) {
        if (const char* value = node->GetAttribute(Names::Value)) return value;
        if (const char* resource = node->GetAttribute(Names::Resource)) return resource;
        return node->text;
    }
    if (node->HasName(Names::Value)) return node->text;
    if (const Node* value = const_cast<Node*>(node)->FindElement(Names::Value, true))
        return value->text;
    return NString();
}

// Hands back an emptied or new element for the caller to fill. An attribute of the same name is
// removed first, so that the property does not exist in two forms.
XmlNS::Node* FindOrCreateProperty(Container& container, Node* parent, const XmlNS::QName& name) {
    if (!parent) return nullptr;
    const XmlNS::NamespaceDecl* decl = DeclareInScope(parent, name);
    if (HasAttribute(parent, decl, name)) parent->RemoveAttribute(name);
    Node* element = parent->FindElement(name, false);
    if (element) {
        element->Clear();
        element->SetText(nullptr);
    } else {
        element = AppendChild(parent, decl, name);
    }
    container.MarkModified();
    return element;
}

// Appends even when an element of that name exists, so repeated calls build a run of them, where
// FindOrCreateProperty would empty and reuse the first.
XmlNS::Node* AddProperty(Container& container, Node* parent, const XmlNS::QName& name) {
    if (!parent) return nullptr;
    const XmlNS::NamespaceDecl* decl = DeclareInScope(parent, name);
    if (HasAttribute(parent, decl, name)) parent->RemoveAttribute(name);
    Node* element = AppendChild(parent, decl, name);
    container.MarkModified();
    return element;
}

bool IsStruct(const Node* node) {
    if (!node) return false;
    if (node->GetAttribute(Names::Value) || node->GetAttribute(Names::Resource)) return false;
    // The checks below set aside three attributes, rdf:ID, Names::Lang and rdf:parseType, so a
    // fourth one is taken to be a field.
    if (node->attributes.size() > 3) return true;
    if (const char* parseType = node->GetAttribute(Names::ParseType))
        return std::strcmp(parseType, "Resource") == 0;
    for (const auto& [key, value] : node->attributes) {
        const bool id = SameUri(key.ns, Names::ID.ns->uri) && key.local == Names::ID.local;
        const bool lang = SameUri(key.ns, Names::Lang.ns->uri) && key.local == Names::Lang.local;
        if (!id && !lang) return true;
    }
    if (!HasElementChildren(node)) return false;
    // A nested Description that holds an rdf:value is a simple value with qualifiers, not a
    // struct.
    const Node* description = const_cast<Node*>(node)->FindElement(Names::Description, false);
    if (!description) return true;
    for (const Node* child : description->children)
        if (child->HasName(Names::Value)) return false;
    return true;
}

// Returns the node that holds the fields: the inner rdf:Description when there is one, otherwise
// the element itself. Null means the node is not a struct.
XmlNS::Node* GetStructNode(Node* node) {
    if (!IsStruct(node)) return nullptr;
    if (!HasElementChildren(node) || node->HasName(Names::Description)) return node;
    for (Node* child : node->children)
        if (child->HasName(Names::Description)) return child;
    return node;
}

// Call it once the fields are in place, as it judges by the children present. Four plain rectangle
// fields collapse into four attributes; six fields, a field with attributes or children of its
// own, or no fields at all lead to rdf:parseType.
void FinishStruct(Container& container, Node* element) {
    if (!element) return;
    const size_t count = element->children.size();
    const bool plain =
        count >= 1 && count <= 5 &&
        std::none_of(element->children.begin(), element->children.end(), [](const Node* child) {
            return !child->attributes.empty() || !child->children.empty();
        });
    if (plain) {
        XmlNS::Attributes fields;
        for (const Node* child : element->children) {
            // A child may point to a declaration of its own, which goes away with it, so the key
            // uses the one in scope on the element.
            const XmlNS::NamespaceDecl* decl =
                child->ns ? element->FindNamespaceByUri(child->ns->uri) : nullptr;
            fields.insert_or_assign(XmlNS::AttributeKey{decl, child->localName}, child->text);
        }
        // This frees the children, so their texts were copied into fields beforehand. The
        // assignment then replaces the attributes the element had before.
        element->ClearChildren();
        element->attributes = std::move(fields);
    } else {
        element->SetAttribute(Names::ParseType, "Resource");
    }
    container.MarkModified();
}

}  // namespace Rdf

}  // namespace Metadata
