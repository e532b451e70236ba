#include "xml/tree/namespace.h"

#include <cstdint>
#include <cstring>

namespace XmlNS {

String ConstantText(const char* text) {
    if (!text) return String();
    struct Slot {
        const char* address = nullptr;
        String text;
    };
    constexpr int kSlotBits = 7;
    static thread_local Slot slots[size_t{1} << kSlotBits];
    // The address's bits are mixed before a slot is picked: constant data is often aligned (to 32
    // bytes and more under some builds), and its low bits alone would crowd a few slots.
    const uint64_t mixed =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15u;
    Slot& slot = slots[mixed >> (64 - kSlotBits)];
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
