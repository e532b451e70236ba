// One element of the namespace-aware tree: every element and attribute name is resolved to a
// declaration in scope, and the tree converts to and from TinyXML elements. A node owns its
// children and its own declarations; the declaration a name points to is always in scope.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "xml/tree/namespace.h"

class TiXmlElement;

namespace XmlNS {

// An attribute's name. Keys order by URI (declarations with one URI share a position), then by
// declaration address when either has none (null first), then by local name; texts compare as
// unsigned bytes, a shorter text first on a common beginning. Attributes are written in it.
struct WEXO_EXPORT AttributeKey {
    const NamespaceDecl* ns;
    String local;

    bool operator<(const AttributeKey& other) const noexcept;
};

// An attribute's name to look up without making a key (and a copy of the local name); it orders
// as the key with the same declaration and local name would.
struct AttributeName {
    const NamespaceDecl* ns;
    std::string_view local;
};

WEXO_EXPORT bool operator<(const AttributeKey& key, const AttributeName& name) noexcept;
WEXO_EXPORT bool operator<(const AttributeName& name, const AttributeKey& key) noexcept;

// Attributes in key order, found by key or by name.
using Attributes = std::map<AttributeKey, String, std::less<>>;

class WEXO_EXPORT Node {
public:
    // Resolves the name's namespace in scope at the parent, else declares it on the new node.
    // The node is not appended to the parent.
    Node(Node* parent, const QName& name);
    // No namespace, empty name: cloning and conversion fill the fields.
    explicit Node(Node* parent);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Same URI and local name; the prefix plays no part.
    bool HasName(const QName& name) const;
    // Built-ins first, then own declarations, then the ancestors'; null when none.
    const NamespaceDecl* FindNamespaceByUri(const char* uri) const;
    // Built-ins first, then own declarations, then (with `ancestors`) the ancestors'.
    const NamespaceDecl* FindNamespaceByPrefix(const char* prefix, bool ancestors) const;
    // "p:l" or "l" (default namespace) to a declaration (null when unbound) and a local name;
    // any other shape gives no declaration and the whole text.
    std::pair<const NamespaceDecl*, String> ResolveQualifiedName(const char* name) const;
    // This node when it has the name, else the first child that has it (with `recursive`, the
    // first hit of a depth-first walk); null when none.
    Node* FindElement(const QName& name, bool recursive);
    // The value owned by this node; null when absent or the URI is not in scope.
    const char* GetAttribute(const QName& name) const;
    // "prefix:local", or the local name alone when either is empty.
    String GetQualifiedName() const;
    static String GetQualifiedName(const NamespaceDecl* ns, const String& local);
    // Whether this subtree uses the declaration's URI for a name (by URI, not identity).
    bool IsNamespaceUsed(const NamespaceDecl& decl) const;

    // Null gives the empty text.
    void SetText(const char* text);
    // Shares the text instead of copying its characters.
    void SetText(String text);
    // Creates, appends and answers a child; a null text leaves it empty.
    Node* AddChild(const QName& name, const char* text = nullptr);
    // Declares the namespace here when its URI is not in scope; replaces an existing value.
    void SetAttribute(const QName& name, const char* value);
    // Declares the namespace as SetAttribute does, then answers whether a value was erased.
    bool RemoveAttribute(const QName& name);
    // The declaration in scope for the URI, else a copy with a unique prefix declared here.
    const NamespaceDecl* FindOrDeclareNamespace(const Namespace& ns);
    const NamespaceDecl* FindOrDeclareNamespace(const NamespaceDecl& decl);
    // Renames the declaration about to be added here until its prefix clashes with none of
    // this node's own (or the built-in) declarations: "dc" becomes "dc1", "" becomes "ns1".
    void MakeUniquePrefix(NamespaceDecl& decl) const;
    // Children, attributes and all own declarations but the one the node's name uses.
    void Clear();
    void ClearChildren();
    // Deletes every own declaration the subtree does not use, here and in every child.
    void DropUnusedNamespaces();
    // A deep copy appended to `newParent` (when given); namespaces missing there are declared
    // on `host` (when given) or on the copy. Attributes whose URI is out of scope lose it.
    Node* Clone(Node* newParent, Node* host) const;

    // Whether XML allows the text as a local name. TinyXML reads names that are none (a local
    // name "--" after an unbound prefix, say); such elements, attributes and prefixes are not
    // taken into a tree, since written back they would make the text unreadable.
    static bool IsLocalName(const String& name);
    // A tree built from a TinyXML element; its root points at `parent` but is not appended.
    static std::unique_ptr<Node> FromTiXmlElement(const TiXmlElement* element, Node* parent);
    // A new TinyXML element tree owned by the caller. The text of a node with children is not
    // written.
    TiXmlElement* ToTiXmlElement() const;

    const NamespaceDecl* ns = nullptr;
    String localName;
    std::vector<NamespaceDecl*> namespaces;
    Node* parent = nullptr;
    String text;
    std::vector<Node*> children;
    Attributes attributes;
};

}  // namespace XmlNS
