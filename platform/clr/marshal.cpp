/*
 * Wraps a COM pointer in a managed object whose destructor returns the reference that
 * QueryInterface added.
 */
#include "platform/clr/marshal.h"

#include "platform/clr/exception.h"
#include "platform/clr/type.h"

namespace Platform::Clr {

const Type& ComObject::ClassType() {
    static const Type& type = TypeBuilder(u"System.__ComObject").Build();
    return type;
}

ComObject::ComObject(IUnknown* unknown) : Object(ClassType()), unknown_(unknown) {}

ComObject::~ComObject() {
    if (unknown_) unknown_->Release();
}

Ref<Object> Marshal::GetObjectForIUnknown(IUnknown* unknown) {
    if (!unknown) throw ArgumentNullException(u"pUnk");
    void* identity = nullptr;
    // COM answers IUnknown with the same pointer whichever interface was passed in, so this is the
    // object's identity.
    if (FAILED(unknown->QueryInterface(IID_IUnknown, &identity)) || !identity) return nullptr;
    // No AddRef here, since the queried reference passes to the ComObject.
    return New<ComObject>(static_cast<IUnknown*>(identity));
}

namespace Types {

const Type& ComObject() { return Clr::ComObject::ClassType(); }

}  // namespace Types

}  // namespace Platform::Clr
