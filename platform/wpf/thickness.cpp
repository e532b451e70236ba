/*
 * Describes Thickness to the type system as a value type, built on first use.
 */
#include "platform/wpf/thickness.h"

namespace Platform::Wpf {

const Clr::Type& Thickness::ClassType() {
    static const Clr::Type& type =
        Clr::TypeBuilder(u"System.Windows.Thickness").Base(Clr::Types::ValueType()).Build();
    return type;
}

}  // namespace Platform::Wpf
