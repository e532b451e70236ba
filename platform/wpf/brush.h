// Brushes and the system's control brush.
#pragma once

#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"
#include "platform/wpf/geometry.h"

namespace Platform::Wpf {

// The protected constructor makes a derived class pass its own runtime type, so a plain Brush
// cannot be created from outside.
class WEXO_EXPORT Brush : public Clr::Object {
public:
    static const Clr::Type& ClassType();

protected:
    explicit Brush(const Clr::Type& type) : Object(type) {}
};

class WEXO_EXPORT SolidColorBrush : public Brush {
public:
    static const Clr::Type& ClassType();
    explicit SolidColorBrush(Color color) : Brush(ClassType()), color_(color) {}
    Color GetColor() const noexcept { return color_; }

private:
    // Set in the constructor and without a setter, so one holder of a shared brush cannot recolour
    // it for others.
    Color color_;
};

class WEXO_EXPORT SystemColors {
public:
    // #FFF0F0F0, one shared brush.
    static Clr::Ref<SolidColorBrush> ControlBrush();
};

}  // namespace Platform::Wpf
