// The metadata data types: six simple types with their text forms, lists written as rdf:Seq or
// rdf:Bag, language alternatives written as rdf:Alt, and the custom property with its list. Each
// has a factory `Create` that the property descriptors name.
#pragma once

#include <memory>
#include <vector>

#include "foundation/core/any.h"
#include "foundation/core/guid.h"
#include "foundation/core/multi_language_string.h"
#include "foundation/core/time.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "xml/metadata/container.h"
#include "xml/metadata/serializer.h"

namespace ZipContainerSchema {

// A custom property; written as a struct of five wexo: fields.
struct OpenMetadataProperty {
    WexoUtils::Guid fmtid;
    int32_t propid = 0;
    WexoPlatform::WexoStringW type;
    bool isArray = false;
    WexoPlatform::WexoStringW value;
};

// The descriptors of its fields, in the order they are written.
namespace OpenMetadataPropertyFields {
WEXO_EXPORT extern const ::Metadata::Property::Def Fmtid;
WEXO_EXPORT extern const ::Metadata::Property::Def Propid;
WEXO_EXPORT extern const ::Metadata::Property::Def Type;
WEXO_EXPORT extern const ::Metadata::Property::Def Array;
WEXO_EXPORT extern const ::Metadata::Property::Def Value;
}  // namespace OpenMetadataPropertyFields

}  // namespace ZipContainerSchema

namespace Metadata {

using WString = WexoPlatform::WexoStringW;
using NString = WexoPlatform::WexoStringT<char>;

// True exactly when the text is "true" in any letter case.
WEXO_EXPORT bool ParseBoolString(const NString& text);

// The shared property-level operations: WriteChild finds or creates the property element
// and writes into it; ReadChild reads the named element (the parent itself when it bears the
// name).
template <class T>
class TypeBase : public DataSerializer {
public:
    static std::unique_ptr<DataSerializer> Create() { return std::make_unique<T>(); }

    void WriteChild(Container& container, XmlNS::Node* parent, const XmlNS::QName& name,
                    const WexoUtils::Any& value) const override {
        if (!Accepts(value)) return;
        this->Write(container, Rdf::FindOrCreateProperty(container, parent, name), value);
    }
    WexoUtils::Any ReadChild(Container& container, XmlNS::Node* parent,
                             const XmlNS::QName& name) const override {
        return this->Read(container, parent ? parent->FindElement(name, false) : nullptr);
    }
};

// A value held as one text: an attribute of the parent or the text of an element.
class WEXO_EXPORT SimpleTypeImpl {
protected:
    static void WriteText(Container& container, XmlNS::Node* element, const NString& text);
    static bool ReadText(XmlNS::Node* parent, const XmlNS::QName& name, NString& text);
};

template <class T, class V>
class SimpleType : public TypeBase<T>, protected SimpleTypeImpl {
public:
    using ValueType = V;

    virtual WexoUtils::Any FromString(NString text) const = 0;
    virtual NString ToString(const WexoUtils::Any& value) const = 0;

    // Writes the value's text without asking Accepts: another type writes the fallback text.
    void Write(Container& container, XmlNS::Node* element,
               const WexoUtils::Any& value) const override {
        WriteText(container, element, ToString(value));
    }
    void WriteChild(Container& container, XmlNS::Node* parent, const XmlNS::QName& name,
                    const WexoUtils::Any& value) const override {
        if (this->Accepts(value)) Rdf::SetSimpleValue(container, parent, name, ToString(value));
    }
    WexoUtils::Any Read(Container&, XmlNS::Node* element) const override {
        return element ? FromString(element->text) : WexoUtils::Any();
    }
    WexoUtils::Any ReadChild(Container&, XmlNS::Node* parent,
                             const XmlNS::QName& name) const override {
        NString text;
        return ReadText(parent, name, text) ? FromString(text) : WexoUtils::Any();
    }
};

namespace DataType {

class WEXO_EXPORT Bool final : public SimpleType<Bool, bool> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    WexoUtils::Any FromString(NString text) const override;
    NString ToString(const WexoUtils::Any& value) const override;
};

// Reads as atoi in the C locale (saturating); writes enumerations, int and double (truncated
// toward zero, saturating at the int limits, NaN as 0).
class WEXO_EXPORT Int final : public SimpleType<Int, int> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    WexoUtils::Any FromString(NString text) const override;
    NString ToString(const WexoUtils::Any& value) const override;
};

// Reads as atof in the C locale; writes the invariant text of a double or an int.
class WEXO_EXPORT Double final : public SimpleType<Double, double> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    WexoUtils::Any FromString(NString text) const override;
    NString ToString(const WexoUtils::Any& value) const override;
};

// A wide string, or a wide C string on writing.
class WEXO_EXPORT String final : public SimpleType<String, WString> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    WexoUtils::Any FromString(NString text) const override;
    NString ToString(const WexoUtils::Any& value) const override;
};

// ISO 8601 text read as UTC (time 0 when it does not parse), written in local time to the
// second with the local offset.
class WEXO_EXPORT Date final : public SimpleType<Date, WexoUtils::Time> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    WexoUtils::Any FromString(NString text) const override;
    NString ToString(const WexoUtils::Any& value) const override;
};

// Read with or without braces in either case, also after a scheme such as "uuid:" or
// "xmp.did:" (nil when it does not parse); written in lower case without braces. Writing a
// property whose stored text is no plain GUID but reads as the value written keeps that text.
// Accepts WexoUtils::Guid and the platform GUID.
class WEXO_EXPORT Guid final : public SimpleType<Guid, WexoUtils::Guid> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    WexoUtils::Any FromString(NString text) const override;
    NString ToString(const WexoUtils::Any& value) const override;
    void WriteChild(Container& container, XmlNS::Node* parent, const XmlNS::QName& name,
                    const WexoUtils::Any& value) const override;
};

}  // namespace DataType

// The list machinery: one container element of items, each an rdf:li.
class WEXO_EXPORT ArrayImpl {
public:
    static void WriteItems(Container& container, XmlNS::Node* element,
                           const std::vector<WexoUtils::Any>& items,
                           const XmlNS::QName& containerName, const DataSerializer& item);
    // False for a null element or one without the container.
    static bool ReadItems(Container& container, XmlNS::Node* element,
                          std::vector<WexoUtils::Any>& items, const XmlNS::QName& containerName,
                          const DataSerializer& item);
};

template <class L, class V, class I>
class ArrayBase : public TypeBase<L>, public ArrayImpl {
public:
    using List = std::vector<V>;

    virtual const XmlNS::QName& ContainerName() const = 0;

    bool Accepts(const WexoUtils::Any& value) const override {
        return value.IsTypeCompatible<List>();
    }
    // A value of another type writes an empty list.
    void Write(Container& container, XmlNS::Node* element,
               const WexoUtils::Any& value) const override {
        if (!element) return;
        std::vector<WexoUtils::Any> items;
        for (const V& item : value.TryGet<List>(List())) items.emplace_back(item);
        WriteItems(container, element, items, ContainerName(), I());
    }
    WexoUtils::Any Read(Container& container, XmlNS::Node* element) const override {
        std::vector<WexoUtils::Any> items;
        if (!ReadItems(container, element, items, ContainerName(), I())) return WexoUtils::Any();
        List list;
        for (const WexoUtils::Any& item : items) list.push_back(item.TryGet<V>(V()));
        return WexoUtils::Any(std::move(list));
    }
};

WEXO_EXPORT const XmlNS::QName& OrderedContainerName();
WEXO_EXPORT const XmlNS::QName& UnorderedContainerName();

template <class L, class V, class I>
class OrderedArrayBase : public ArrayBase<L, V, I> {
public:
    const XmlNS::QName& ContainerName() const override { return OrderedContainerName(); }
};

template <class L, class V, class I>
class UnorderedArrayBase : public ArrayBase<L, V, I> {
public:
    const XmlNS::QName& ContainerName() const override { return UnorderedContainerName(); }
};

namespace DataType {

namespace ComplexTypes {

// A custom property as a struct of its five fields (attribute form).
class WEXO_EXPORT OpenMetadataProperty final : public TypeBase<OpenMetadataProperty> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    void Write(Container& container, XmlNS::Node* element,
               const WexoUtils::Any& value) const override;
    WexoUtils::Any Read(Container& container, XmlNS::Node* element) const override;
};

}  // namespace ComplexTypes

class WEXO_EXPORT OrderedStringArray final
    : public OrderedArrayBase<OrderedStringArray, WString, String> {};
class WEXO_EXPORT UnorderedStringArray final
    : public UnorderedArrayBase<UnorderedStringArray, WString, String> {};
class WEXO_EXPORT OrderedGuidArray final
    : public OrderedArrayBase<OrderedGuidArray, WexoUtils::Guid, Guid> {};
class WEXO_EXPORT UnorderedOMPArray final
    : public UnorderedArrayBase<UnorderedOMPArray, ZipContainerSchema::OpenMetadataProperty,
                                ComplexTypes::OpenMetadataProperty> {};

// Marks string lists whose first item is the meaningful one; it has no serializer of its own.
struct AlternativeStringArray {};

// A MultiLanguageString as rdf:Alt, the default text first as "x-default".
class WEXO_EXPORT AltLangStringArray final : public TypeBase<AltLangStringArray> {
public:
    bool Accepts(const WexoUtils::Any& value) const override;
    void Write(Container& container, XmlNS::Node* element,
               const WexoUtils::Any& value) const override;
    WexoUtils::Any Read(Container& container, XmlNS::Node* element) const override;
};

}  // namespace DataType

}  // namespace Metadata
