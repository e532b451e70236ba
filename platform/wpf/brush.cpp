/*
 * Builds the runtime types of the brushes and keeps one control brush that all callers share.
 */
#include "platform/wpf/brush.h"

namespace Platform::Wpf {

const Clr::Type& Brush::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Media.Brush").Build();
    return type;
}

const Clr::Type& SolidColorBrush::ClassType() {
    static const Clr::Type& type =
        Clr::TypeBuilder(u"System.Windows.Media.SolidColorBrush").Base(Brush::ClassType()).Build();
    return type;
}

Clr::Ref<SolidColorBrush> SystemColors::ControlBrush() {
    static SolidColorBrush* brush = [] {
        auto* made = new SolidColorBrush(0xFFF0F0F0);
        // This reference is not released, so callers dropping theirs cannot bring the count to
        // zero and destroy the brush.
        made->AddRef();  // shared for the life of the process
        return made;
    }();
    return Clr::Ref<SolidColorBrush>(brush);
}

}  // namespace Platform::Wpf
