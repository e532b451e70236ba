// Controls: focusable elements that size to their one visual child, if any; content controls
// show their content when it is an element; user controls take no focus themselves.
#pragma once

#include "platform/export.h"
#include "platform/wpf/framework_element.h"

namespace Platform::Wpf {

class WEXO_EXPORT Control : public FrameworkElement {
public:
    static const Clr::Type& ClassType();
    Control() : Control(ClassType()) {}

protected:
    explicit Control(const Clr::Type& type) : FrameworkElement(type) {}
    Size MeasureOverride(Size available) override;
};

class WEXO_EXPORT ContentControl : public Control {
public:
    static const Clr::Type& ClassType();
    static Clr::Ref<DependencyProperty> ContentProperty();
    ContentControl() : ContentControl(ClassType()) {}

    Clr::Value Content() const { return GetValue(*ContentProperty()); }
    void SetContent(const Clr::Value& content) { SetValue(*ContentProperty(), content); }

protected:
    explicit ContentControl(const Clr::Type& type) : Control(type) {}
    void OnPropertyChanged(const DependencyProperty& property, const Clr::Value& oldValue,
                           const Clr::Value& newValue) override;
};

class WEXO_EXPORT UserControl : public ContentControl {
public:
    static const Clr::Type& ClassType();
    UserControl() : UserControl(ClassType()) {}

protected:
    explicit UserControl(const Clr::Type& type) : ContentControl(type) {}
};

}  // namespace Platform::Wpf
