/*
 * Implements enabled state, focus, measuring, rendering and event bubbling on top of the visual
 * tree. Enabled state and events both travel through ParentElement, while rendering goes down
 * through the visual children. Focus itself is held by the window source, which elements ask and
 * which is told when one leaves it. The public entry points that change or walk state check thread
 * access first and then call virtual hooks, whose defaults here do nothing.
 */
#include "platform/wpf/ui_element.h"

#include "platform/wpf/hwnd_source.h"

namespace Platform::Wpf {

namespace {

Clr::Ref<DependencyProperty> BooleanProperty(const char16_t* name, bool defaultValue) {
    // The three flags differ in name and default alone; UIElement owns them all.
    return DependencyProperty::Register(name, Clr::Types::Boolean(), UIElement::ClassType(),
                                        {defaultValue, UpdateSourceTrigger::PropertyChanged, {}});
}

}  // namespace

const Clr::Type& UIElement::ClassType() {
    static const Clr::Type& type = []() -> const Clr::Type& {
        Clr::TypeBuilder builder(u"System.Windows.UIElement");
        builder.Base(Visual::ClassType());
        PublishProperty(builder, u"IsEnabledProperty", &IsEnabledProperty);
        PublishProperty(builder, u"FocusableProperty", &FocusableProperty);
        PublishProperty(builder, u"IsTabStopProperty", &IsTabStopProperty);
        return builder.Build();
    }();
    return type;
}

Clr::Ref<DependencyProperty> UIElement::IsEnabledProperty() {
    static const Clr::Ref<DependencyProperty> property = BooleanProperty(u"IsEnabled", true);
    return property;
}

Clr::Ref<DependencyProperty> UIElement::FocusableProperty() {
    // False by default, so Focus refuses an element until it is made focusable.
    static const Clr::Ref<DependencyProperty> property = BooleanProperty(u"Focusable", false);
    return property;
}

Clr::Ref<DependencyProperty> UIElement::IsTabStopProperty() {
    static const Clr::Ref<DependencyProperty> property = BooleanProperty(u"IsTabStop", true);
    return property;
}

const RoutedEvent& UIElement::KeyDownEvent() {
    static const RoutedEvent event{u"KeyDown"};
    return event;
}

const RoutedEvent& UIElement::TextInputEvent() {
    static const RoutedEvent event{u"TextInput"};
    return event;
}

const RoutedEvent& UIElement::GotFocusEvent() {
    static const RoutedEvent event{u"GotFocus"};
    return event;
}

const RoutedEvent& UIElement::LostFocusEvent() {
    static const RoutedEvent event{u"LostFocus"};
    return event;
}

bool UIElement::IsEnabled() const { return GetValue(*IsEnabledProperty()).Get<bool>(); }

bool UIElement::Focusable() const { return GetValue(*FocusableProperty()).Get<bool>(); }

bool UIElement::IsTabStop() const { return GetValue(*IsTabStopProperty()).Get<bool>(); }

UIElement* UIElement::ParentElement() const noexcept {
    // Visuals that are not elements are stepped over, so the result may be several levels up.
    for (Visual* up = VisualParent(); up; up = up->VisualParent())
        if (auto* element = dynamic_cast<UIElement*>(up)) return element;
    return nullptr;
}

Clr::Value UIElement::CoerceValue(const DependencyProperty& property, Clr::Value value) const {
    // Only a true value is coerced: it becomes the parent's own IsEnabled, which depends on its
    // parent in turn. An element set to true under a disabled parent thus yields false, while a
    // false value stays false whatever the parent says.
    if (&property == IsEnabledProperty().get() && value.Get<bool>())
        if (const UIElement* parent = ParentElement()) return parent->IsEnabled();
    return value;
}

void UIElement::OnSourceChanged(HwndSource* oldSource, HwndSource* newSource) {
    Visual::OnSourceChanged(oldSource, newSource);
    // On a first attach there is no old source and nothing to forget.
    if (oldSource) oldSource->ForgetElement(this);
}

bool UIElement::Focus() {
    VerifyAccess();
    HwndSource* source = Source();
    // The source is tested first, since without one there is nothing to hold the focus.
    if (!source || !IsEnabled() || !Focusable()) return false;
    return source->FocusElement(this);
}

bool UIElement::IsKeyboardFocused() const noexcept {
    return Source() && Source()->FocusedElement() == this;
}

void UIElement::Measure(Size available) {
    VerifyAccess();
    desired_ = MeasureCore(available);
}

Size UIElement::MeasureCore(Size) { return {}; }

void UIElement::Render(DrawingContext& context) {
    VerifyAccess();
    // The context records which element is drawing; the outer one is kept for the nested calls and
    // put back at the end, so the parent is current again after each child.
    const UIElement* outer = std::exchange(context.current_, this);
    OnRender(context);
    // Children that are not elements are skipped, together with whatever lies below them.
    for (size_t i = 0; i < VisualChildrenCount(); ++i)
        if (auto* child = dynamic_cast<UIElement*>(GetVisualChild(i))) child->Render(context);
    context.current_ = outer;
}

void UIElement::OnRender(DrawingContext&) {}

void UIElement::AddHandler(const RoutedEvent& event, RoutedEventHandler handler) {
    VerifyAccess();
    handlers_.emplace_back(&event, std::move(handler));
}

void UIElement::RaiseEvent(RoutedEventArgs& args) {
    VerifyAccess();
    // Source stays the raising element along the whole route; handlers get the element they were
    // added to as sender.
    args.Source = this;
    // Each element on the route stays alive while its handlers run.
    for (Clr::Ref<UIElement> element(this); element && !args.Handled;
         element = Clr::Ref<UIElement>(element->ParentElement())) {
        // The class handler runs first and may set Handled, which keeps this element's own
        // handlers from running. The next ancestor is looked up only afterwards, so a handler that
        // moves the element changes the route.
        element->RunClassHandler(args);
        // An index and a fresh size on each pass let a handler add others while the loop runs; one
        // added for this event still gets its turn.
        for (size_t i = 0; i < element->handlers_.size() && !args.Handled; ++i)
            if (element->handlers_[i].first == args.Event) {
                // The copy is what runs: if the handler adds another, the vector may reallocate
                // and destroy the stored function in the middle of its call.
                RoutedEventHandler handler = element->handlers_[i].second;
                handler(*element, args);
            }
    }
}

void UIElement::RunClassHandler(RoutedEventArgs& args) {
    // Events are matched by address, not by name. The casts are unchecked, so KeyDown must be
    // raised with KeyEventArgs and TextInput with TextCompositionEventArgs.
    if (args.Event == &KeyDownEvent())
        OnKeyDown(static_cast<KeyEventArgs&>(args));
    else if (args.Event == &TextInputEvent())
        OnTextInput(static_cast<TextCompositionEventArgs&>(args));
    else if (args.Event == &GotFocusEvent())
        OnGotFocus(args);
    else if (args.Event == &LostFocusEvent())
        OnLostFocus(args);
}

// The defaults leave Handled alone, so the event goes on to the added handlers and the ancestors.
void UIElement::OnKeyDown(KeyEventArgs&) {}
void UIElement::OnTextInput(TextCompositionEventArgs&) {}
void UIElement::OnGotFocus(RoutedEventArgs&) {}
void UIElement::OnLostFocus(RoutedEventArgs&) {}

}  // namespace Platform::Wpf
