// Managed objects over COM pointers: a System.__ComObject holds one reference to the object's
// IUnknown and gives it back when it goes.
#pragma once

#include "platform/clr/object.h"
#include "platform/export.h"
#include "platform/win/com.h"

namespace Platform::Clr {

class WEXO_EXPORT ComObject : public Object {
public:
    static const Type& ClassType();
    // Takes over one reference.
    explicit ComObject(IUnknown* unknown);
    IUnknown* GetIUnknown() const noexcept { return unknown_; }

protected:
    ~ComObject() override;

private:
    IUnknown* unknown_;
};

class WEXO_EXPORT Marshal {
public:
    // A ComObject over the object's IUnknown; null when the object answers no IUnknown.
    // ArgumentNullException for a null pointer.
    static Ref<Object> GetObjectForIUnknown(IUnknown* unknown);
};

}  // namespace Platform::Clr
