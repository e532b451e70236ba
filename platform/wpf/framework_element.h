// Elements with sizes: explicit Width and Height (NaN: none), minimum and maximum sizes, Tag and
// a layout transform. Measuring keeps the measured size within the limits, an explicit size
// held within [Min, Max] with Min winning, then applies the transform.
#pragma once

#include "platform/export.h"
#include "platform/wpf/transform.h"
#include "platform/wpf/ui_element.h"

namespace Platform::Wpf {

class WEXO_EXPORT FrameworkElement : public UIElement {
public:
    static const Clr::Type& ClassType();
    // Width and Height: NaN or a finite size of at least 0; MinWidth and MinHeight: finite and
    // at least 0; MaxWidth and MaxHeight: at least 0, infinity allowed. Others are refused with
    // ArgumentException.
    static Clr::Ref<DependencyProperty> WidthProperty();
    static Clr::Ref<DependencyProperty> HeightProperty();
    static Clr::Ref<DependencyProperty> MinWidthProperty();
    static Clr::Ref<DependencyProperty> MinHeightProperty();
    static Clr::Ref<DependencyProperty> MaxWidthProperty();
    static Clr::Ref<DependencyProperty> MaxHeightProperty();
    static Clr::Ref<DependencyProperty> TagProperty();
    static Clr::Ref<DependencyProperty> LayoutTransformProperty();

    FrameworkElement() : FrameworkElement(ClassType()) {}

    double Width() const { return Number(*WidthProperty()); }
    void SetWidth(double v) { SetValue(*WidthProperty(), v); }
    double Height() const { return Number(*HeightProperty()); }
    void SetHeight(double v) { SetValue(*HeightProperty(), v); }
    double MinWidth() const { return Number(*MinWidthProperty()); }
    void SetMinWidth(double v) { SetValue(*MinWidthProperty(), v); }
    double MinHeight() const { return Number(*MinHeightProperty()); }
    void SetMinHeight(double v) { SetValue(*MinHeightProperty(), v); }
    double MaxWidth() const { return Number(*MaxWidthProperty()); }
    void SetMaxWidth(double v) { SetValue(*MaxWidthProperty(), v); }
    double MaxHeight() const { return Number(*MaxHeightProperty()); }
    void SetMaxHeight(double v) { SetValue(*MaxHeightProperty(), v); }
    Clr::Value Tag() const { return GetValue(*TagProperty()); }
    void SetTag(const Clr::Value& tag) { SetValue(*TagProperty(), tag); }
    Clr::Ref<Transform> LayoutTransform() const;
    void SetLayoutTransform(Clr::Ref<Transform> transform);

protected:
    explicit FrameworkElement(const Clr::Type& type) : UIElement(type) {}
    // The size the content needs within `available` (already within the limits); none here.
    virtual Size MeasureOverride(Size available);
    Size MeasureCore(Size available) final;

private:
    double Number(const DependencyProperty& property) const {
        return GetValue(property).Get<double>();
    }
};

}  // namespace Platform::Wpf
