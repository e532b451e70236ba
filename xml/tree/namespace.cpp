#include "xml/tree/namespace.h"

namespace XmlNS {

NamespaceDecl::NamespaceDecl(const Namespace& ns) : NamespaceDecl(ns.prefix, ns.uri) {}

NamespaceDecl::NamespaceDecl(const char* prefix, const char* uri)
    : prefix(prefix ? prefix : ""), uri(uri ? uri : "") {}

const NamespaceDecl& BuiltinXmlDecl() {
    static const NamespaceDecl decl("xml", kXmlUri);
    return decl;
}

const NamespaceDecl& BuiltinXmlnsDecl() {
    static const NamespaceDecl decl("xmlns", kXmlnsUri);
    return decl;
}

}  // namespace XmlNS
