// A block of text; styles aimed at text blocks set the brush the text is drawn with.
#pragma once

#include "platform/export.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/framework_element.h"

namespace Platform::Wpf {

class WEXO_EXPORT TextBlock : public FrameworkElement {
public:
    // "System.Windows.Controls.TextBlock".
    static const Clr::Type& ClassType();
    static Clr::Ref<DependencyProperty> ForegroundProperty();

    TextBlock() : TextBlock(ClassType()) {}

    Clr::Ref<Brush> Foreground() const;
    void SetForeground(Clr::Ref<Brush> brush) {
        SetValue(*ForegroundProperty(), Clr::Value(brush));
    }

protected:
    explicit TextBlock(const Clr::Type& type) : FrameworkElement(type) {}
};

}  // namespace Platform::Wpf
