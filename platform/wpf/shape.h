// The base of drawn shapes: the brushes that fill and outline them and the outline's width.
// Styles aimed at shapes set these; no concrete shape is modelled.
#pragma once

#include "platform/export.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/framework_element.h"

namespace Platform::Wpf {

class WEXO_EXPORT Shape : public FrameworkElement {
public:
    // "System.Windows.Shapes.Shape".
    static const Clr::Type& ClassType();
    static Clr::Ref<DependencyProperty> FillProperty();
    static Clr::Ref<DependencyProperty> StrokeProperty();
    // Default 1.
    static Clr::Ref<DependencyProperty> StrokeThicknessProperty();

    Clr::Ref<Brush> Fill() const;
    void SetFill(Clr::Ref<Brush> brush) { SetValue(*FillProperty(), Clr::Value(brush)); }
    Clr::Ref<Brush> Stroke() const;
    void SetStroke(Clr::Ref<Brush> brush) { SetValue(*StrokeProperty(), Clr::Value(brush)); }
    double StrokeThickness() const { return GetValue(*StrokeThicknessProperty()).Get<double>(); }
    void SetStrokeThickness(double width) { SetValue(*StrokeThicknessProperty(), width); }

protected:
    explicit Shape(const Clr::Type& type) : FrameworkElement(type) {}
};

}  // namespace Platform::Wpf
