#include "xml/tree/namespace.h"

#include <cstring>
#include <functional>

namespace XmlNS {

String ConstantText(const char* text) {
    if (!text) return String();
    struct Slot {
        const char* address = nullptr;
        String text;
    };
    constexpr size_t kSlots = 128;
    static thread_local Slot slots[kSlots];
    Slot& slot = slots[std::hash<const char*>()(text) % kSlots];
    if (slot.address != text || std::strcmp(slot.text.GetString(), text) != 0) {
        slot.address = text;
        slot.text = text;
    }
    return slot.text;
}

NamespaceDecl::NamespaceDecl(const Namespace& ns)
    : prefix(ConstantText(ns.prefix)), uri(ConstantText(ns.uri)) {}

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
