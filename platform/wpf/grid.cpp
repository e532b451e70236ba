/*
 * Measures each child with the full available size and answers the largest width and the largest
 * height found, which may come from different children.
 */
#include "platform/wpf/grid.h"

#include <algorithm>

namespace Platform::Wpf {

const Clr::Type& Grid::ClassType() {
    static const Clr::Type& type =
        Clr::TypeBuilder(u"System.Windows.Controls.Grid").Base(Panel::ClassType()).Build();
    return type;
}

Size Grid::MeasureOverride(Size available) {
    // Children of 100 by 20 and 40 by 60 give 100 by 60; with no children the default Size is
    // answered.
    Size largest;
    for (size_t i = 0; i < Children().Count(); ++i) {
        UIElement* child = Children()[i];
        child->Measure(available);
        largest.Width = std::max(largest.Width, child->DesiredSize().Width);
        largest.Height = std::max(largest.Height, child->DesiredSize().Height);
    }
    return largest;
}

}  // namespace Platform::Wpf
