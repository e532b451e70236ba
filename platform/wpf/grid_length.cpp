/*
 * Registers the runtime type of GridLength as a value type, once, on first use.
 */
#include "platform/wpf/grid_length.h"

namespace Platform::Wpf {

const Clr::Type& GridLength::ClassType() {
    static const Clr::Type& type =
        Clr::TypeBuilder(u"System.Windows.GridLength").Base(Clr::Types::ValueType()).Build();
    return type;
}

}  // namespace Platform::Wpf
