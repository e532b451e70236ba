/*
 * Measures an element within its own size settings and registers the properties that hold them.
 * MeasureCore brings the offer into the element's untransformed space, fits it to the limits from
 * AxisLimits, asks MeasureOverride for the content's size and maps the result back through the
 * layout transform. Each property accessor registers its property on first call and returns the
 * same one afterwards.
 */
#include "platform/wpf/framework_element.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform::Wpf {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The three validators read a double unchecked; IsValidValue has already matched the type. NaN
// passes here because it means no explicit size, and negative infinity fails the d >= 0 test.
bool IsSize(const Clr::Value& v) {
    const double d = v.Get<double>();
    return std::isnan(d) || (d >= 0 && d != kInfinity);
}
bool IsMinimum(const Clr::Value& v) {
    const double d = v.Get<double>();
    return !std::isnan(d) && d >= 0 && d != kInfinity;
}
bool IsMaximum(const Clr::Value& v) {
    const double d = v.Get<double>();
    return !std::isnan(d) && d >= 0;
}

// The default must itself pass `valid`, or registration throws: NaN suits only IsSize, and
// infinity only IsMaximum.
Clr::Ref<DependencyProperty> Length(const char16_t* name, double defaultValue,
                                    bool (*valid)(const Clr::Value&)) {
    return DependencyProperty::Register(name, Clr::Types::Double(), FrameworkElement::ClassType(),
                                        {defaultValue, UpdateSourceTrigger::PropertyChanged, {}},
                                        valid);
}

// WPF's limits on one axis: an explicit length held within [min, max], min winning.
struct Limits {
    double min;
    double max;
};
// The minimum is applied last on both bounds, which is why it wins. Length 120 with minimum 130
// gives {130, 130}; length 120 with maximum 100 gives {100, 100}. Without a length (NaN), minimum
// 0 and maximum 150 give {0, 150}, while minimum 300 and maximum 200 give {300, 300}.
Limits AxisLimits(double length, double minimum, double maximum) {
    const double upper =
        std::max(std::min(std::isnan(length) ? kInfinity : length, maximum), minimum);
    const double lower = std::max(std::min(upper, std::isnan(length) ? 0.0 : length), minimum);
    return {lower, upper};
}

}  // namespace

const Clr::Type& FrameworkElement::ClassType() {
    // The accessors are passed as function pointers, not called: each needs ClassType() to
    // register, so a call here would re-enter this static's initialisation.
    static const Clr::Type& type = []() -> const Clr::Type& {
        Clr::TypeBuilder builder(u"System.Windows.FrameworkElement");
        builder.Base(UIElement::ClassType());
        PublishProperty(builder, u"WidthProperty", &WidthProperty);
        PublishProperty(builder, u"HeightProperty", &HeightProperty);
        PublishProperty(builder, u"MinWidthProperty", &MinWidthProperty);
        PublishProperty(builder, u"MinHeightProperty", &MinHeightProperty);
        PublishProperty(builder, u"MaxWidthProperty", &MaxWidthProperty);
        PublishProperty(builder, u"MaxHeightProperty", &MaxHeightProperty);
        PublishProperty(builder, u"TagProperty", &TagProperty);
        PublishProperty(builder, u"LayoutTransformProperty", &LayoutTransformProperty);
        return builder.Build();
    }();
    return type;
}

Clr::Ref<DependencyProperty> FrameworkElement::WidthProperty() {
    // The static matters: registering the same owner and name twice throws.
    static const auto property = Length(u"Width", std::nan(""), IsSize);
    return property;
}
Clr::Ref<DependencyProperty> FrameworkElement::HeightProperty() {
    static const auto property = Length(u"Height", std::nan(""), IsSize);
    return property;
}
Clr::Ref<DependencyProperty> FrameworkElement::MinWidthProperty() {
    static const auto property = Length(u"MinWidth", 0.0, IsMinimum);
    return property;
}
Clr::Ref<DependencyProperty> FrameworkElement::MinHeightProperty() {
    static const auto property = Length(u"MinHeight", 0.0, IsMinimum);
    return property;
}
Clr::Ref<DependencyProperty> FrameworkElement::MaxWidthProperty() {
    static const auto property = Length(u"MaxWidth", kInfinity, IsMaximum);
    return property;
}
Clr::Ref<DependencyProperty> FrameworkElement::MaxHeightProperty() {
    static const auto property = Length(u"MaxHeight", kInfinity, IsMaximum);
    return property;
}
Clr::Ref<DependencyProperty> FrameworkElement::TagProperty() {
    static const auto property =
        DependencyProperty::Register(u"Tag", Clr::Types::Object(), ClassType());
    return property;
}
Clr::Ref<DependencyProperty> FrameworkElement::LayoutTransformProperty() {
    static const auto property =
        DependencyProperty::Register(u"LayoutTransform", Transform::ClassType(), ClassType());
    return property;
}

Clr::Ref<Transform> FrameworkElement::LayoutTransform() const {
    return Clr::RefCast<Transform>(GetValue(*LayoutTransformProperty()).ToObject());
}

void FrameworkElement::SetLayoutTransform(Clr::Ref<Transform> transform) {
    SetValue(*LayoutTransformProperty(), Clr::Value(transform));
}

// With no content the size is zero, so such an element measures to its lower limits, for example
// its explicit Width.
Size FrameworkElement::MeasureOverride(Size) { return {}; }

Size FrameworkElement::MeasureCore(Size available) {
    const Clr::Ref<Transform> transform = LayoutTransform();
    // The limits are in untransformed units, so the offer is converted before they are applied.
    const Size local = transform ? transform->InverseBounds(available) : available;
    const Limits width = AxisLimits(Width(), MinWidth(), MaxWidth());
    const Limits height = AxisLimits(Height(), MinHeight(), MaxHeight());
    // The content may be given more than the offer: MinWidth 250 with 100 offered and no transform
    // passes 250 down, and the last step cuts the result to 100.
    const Size inner{std::max(width.min, std::min(local.Width, width.max)),
                     std::max(height.min, std::min(local.Height, height.max))};
    Size desired = MeasureOverride(inner);
    // Limited again because MeasureOverride may return any size: content 200 wide becomes 150
    // under MaxWidth 150, or 250 under MinWidth 250.
    desired.Width = std::min(std::max(desired.Width, width.min), width.max);
    desired.Height = std::min(std::max(desired.Height, height.min), height.max);
    // Follows the limits, so a MaxWidth of 150 at scale 2 can ask for 300.
    if (transform) desired = transform->TransformBounds(desired);
    // What the element asks for never exceeds what it was offered.
    return {std::max(0.0, std::min(desired.Width, available.Width)),
            std::max(0.0, std::min(desired.Height, available.Height))};
}

}  // namespace Platform::Wpf
