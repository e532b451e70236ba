// The interface of every metadata data type, which moves a value between an any-value and the
// RDF layout of an XMP document, and the constant descriptor that names a property.
#pragma once

#include <memory>
#include <typeinfo>

#include "foundation/core/any.h"
#include "platform/export.h"
#include "xml/tree/node.h"

namespace Metadata {

class Container;

// Serializers hold no data: each is made by a descriptor's factory for one read or write.
// Nothing throws; a refused value is not written and what cannot be read is empty.
class WEXO_EXPORT DataSerializer {
public:
    virtual ~DataSerializer() = default;
    // Whether this type writes the value (by the exact type it holds).
    virtual bool Accepts(const WexoUtils::Any& value) const = 0;
    // Writes the value into the element, which already is the property or a list item.
    virtual void Write(Container& container, XmlNS::Node* element,
                       const WexoUtils::Any& value) const = 0;
    // Writes the value as the property `name` of the parent; nothing for a refused value.
    virtual void WriteChild(Container& container, XmlNS::Node* parent, const XmlNS::QName& name,
                            const WexoUtils::Any& value) const = 0;
    // The value the element (may be null) holds; empty when none.
    virtual WexoUtils::Any Read(Container& container, XmlNS::Node* element) const = 0;
    // The value of the property `name` of the parent (may be null); empty when absent.
    virtual WexoUtils::Any ReadChild(Container& container, XmlNS::Node* parent,
                                     const XmlNS::QName& name) const = 0;
};

namespace Property {

// A property: its name, the identity of its data type class and that type's factory.
struct Def {
    const XmlNS::QName* name;
    const std::type_info* type;
    std::unique_ptr<DataSerializer> (*factory)();
};

}  // namespace Property

}  // namespace Metadata
