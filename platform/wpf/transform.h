// Layout transforms; only scaling is modelled.
#pragma once

#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"
#include "platform/wpf/geometry.h"

namespace Platform::Wpf {

class WEXO_EXPORT Transform : public Clr::Object {
public:
    static const Clr::Type& ClassType();
    // The bounds of a (0, 0, size) rectangle after the transform.
    virtual Size TransformBounds(Size size) const = 0;
    // The largest local size whose bounds fit `available`.
    virtual Size InverseBounds(Size available) const = 0;

protected:
    explicit Transform(const Clr::Type& type) : Object(type) {}
};

class WEXO_EXPORT ScaleTransform : public Transform {
public:
    static const Clr::Type& ClassType();
    ScaleTransform(double scaleX, double scaleY)
        : Transform(ClassType()), scaleX_(scaleX), scaleY_(scaleY) {}
    double ScaleX() const noexcept { return scaleX_; }
    double ScaleY() const noexcept { return scaleY_; }
    Size TransformBounds(Size size) const override;
    Size InverseBounds(Size available) const override;

private:
    double scaleX_;
    double scaleY_;
};

}  // namespace Platform::Wpf
