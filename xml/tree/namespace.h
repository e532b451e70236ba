// Namespace records and qualified names through which code names XML elements and attributes
// (lookups go by URI and local name, never by prefix), and the declarations made on elements.
// All texts are UTF-8; names, prefixes and URIs compare byte by byte.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace XmlNS {

using String = WexoPlatform::WexoStringT<char>;

// The text of constant data (a record's prefix or URI, a qualified name's local name), kept by
// address in a small per-thread cache, so that nodes and declarations made from it share one copy
// while it stays there (texts are copy-on-write); empty for null. The text at an address is
// compared each time, so a reused address is safe.
WEXO_EXPORT String ConstantText(const char* text);

// Constant data: the prefix to use when the namespace must be declared, and its URI.
struct Namespace {
    const char* prefix;
    const char* uri;
};

// Constant data; a null namespace names an element or attribute without namespace.
struct QName {
    const Namespace* ns;
    const char* local;
};

// A declaration made on an element, owned by that element; an empty prefix is the default
// namespace.
struct WEXO_EXPORT NamespaceDecl {
    // Null texts give empty strings.
    explicit NamespaceDecl(const Namespace& ns);
    NamespaceDecl(const char* prefix, const char* uri);
    NamespaceDecl(const NamespaceDecl& other) = default;
    NamespaceDecl& operator=(const NamespaceDecl& other) = default;

    String prefix;
    String uri;
};

// The URI that the built-in "xml" declaration binds (the schema's "xml" record uses it too, so
// "xml:" names never cause a declaration to be written).
inline constexpr const char* kXmlUri = "dummy:ns:xml/";
// The URI reserved for the "xmlns" prefix.
inline constexpr const char* kXmlnsUri = "http://www.w3.org/2000/xmlns/";

// Process-wide declarations of "xml" and "xmlns": found before any element's own, never written.
WEXO_EXPORT const NamespaceDecl& BuiltinXmlDecl();
WEXO_EXPORT const NamespaceDecl& BuiltinXmlnsDecl();

}  // namespace XmlNS
