// Elements: enabled state (an element is enabled only while its parent is), focus within the
// window source, measuring, recorded rendering and the bubbling input and focus events.
#pragma once

#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/wpf/drawing_context.h"
#include "platform/wpf/geometry.h"
#include "platform/wpf/routed_event.h"
#include "platform/wpf/visual.h"

namespace Platform::Wpf {

class WEXO_EXPORT UIElement : public Visual {
public:
    static const Clr::Type& ClassType();
    static Clr::Ref<DependencyProperty> IsEnabledProperty();
    static Clr::Ref<DependencyProperty> FocusableProperty();
    static Clr::Ref<DependencyProperty> IsTabStopProperty();
    static const RoutedEvent& KeyDownEvent();
    static const RoutedEvent& TextInputEvent();
    static const RoutedEvent& GotFocusEvent();
    static const RoutedEvent& LostFocusEvent();

    UIElement() : UIElement(ClassType()) {}

    bool IsEnabled() const;
    void SetIsEnabled(bool enabled) { SetValue(*IsEnabledProperty(), enabled); }
    bool Focusable() const;
    void SetFocusable(bool focusable) { SetValue(*FocusableProperty(), focusable); }
    bool IsTabStop() const;
    void SetIsTabStop(bool tabStop) { SetValue(*IsTabStopProperty(), tabStop); }
    // The nearest element among the visual ancestors.
    UIElement* ParentElement() const noexcept;

    // Takes its window source's focus; false when disabled, not focusable or shown in no source.
    bool Focus();
    bool IsKeyboardFocused() const noexcept;

    void Measure(Size available);
    Size DesiredSize() const noexcept { return desired_; }
    // The element's own drawing first, then its children's in order.
    void Render(DrawingContext& context);

    void AddHandler(const RoutedEvent& event, RoutedEventHandler handler);
    // From this element up through its ancestors; each runs its class handler (the On... member),
    // then its handlers in the order added, until one sets Handled.
    void RaiseEvent(RoutedEventArgs& args);

protected:
    explicit UIElement(const Clr::Type& type) : Visual(type) {}
    virtual Size MeasureCore(Size available);
    virtual void OnRender(DrawingContext& context);
    virtual void OnKeyDown(KeyEventArgs& args);
    virtual void OnTextInput(TextCompositionEventArgs& args);
    virtual void OnGotFocus(RoutedEventArgs& args);
    virtual void OnLostFocus(RoutedEventArgs& args);
    Clr::Value CoerceValue(const DependencyProperty& property, Clr::Value value) const override;
    // An element leaving its source takes its focus with it.
    void OnSourceChanged(HwndSource* oldSource, HwndSource* newSource) override;

private:
    void RunClassHandler(RoutedEventArgs& args);

    Size desired_;
    std::vector<std::pair<const RoutedEvent*, RoutedEventHandler>> handlers_;
};

}  // namespace Platform::Wpf
