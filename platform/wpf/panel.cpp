/*
 * Presents a panel's visual children as its child collection and paints the background. The
 * collection stores nothing itself: adding, removing, counting and indexing go to the owning
 * panel, so there is no second list to keep in step.
 */
#include "platform/wpf/panel.h"

namespace Platform::Wpf {

void UIElementCollection::Add(Clr::Ref<UIElement> element) {
    owner_.AddVisualChild(std::move(element));
}

void UIElementCollection::Remove(UIElement& element) { owner_.RemoveVisualChild(element); }

size_t UIElementCollection::Count() const { return owner_.VisualChildrenCount(); }

UIElement* UIElementCollection::operator[](size_t index) const {
    // The cast is unchecked and relies on the panel's visual children being UIElements, as those
    // passed to Add are.
    return static_cast<UIElement*>(owner_.GetVisualChild(index));
}

const Clr::Type& Panel::ClassType() {
    static const Clr::Type& type = []() -> const Clr::Type& {
        Clr::TypeBuilder builder(u"System.Windows.Controls.Panel");
        builder.Base(FrameworkElement::ClassType());
        // Passes the function, not its result: BackgroundProperty() calls ClassType(), which would
        // re-enter this static while it is being initialised.
        PublishProperty(builder, u"BackgroundProperty", &BackgroundProperty);
        return builder.Build();
    }();
    return type;
}

Clr::Ref<DependencyProperty> Panel::BackgroundProperty() {
    static const auto property =
        DependencyProperty::Register(u"Background", Brush::ClassType(), ClassType());
    return property;
}

Clr::Ref<Brush> Panel::Background() const {
    return Clr::RefCast<Brush>(GetValue(*BackgroundProperty()).ToObject());
}

void Panel::SetBackground(Clr::Ref<Brush> brush) {
    SetValue(*BackgroundProperty(), Clr::Value(brush));
}

void Panel::OnRender(DrawingContext& context) {
    // Without a brush nothing is drawn.
    if (Clr::Ref<Brush> background = Background())
        context.DrawRectangle(background, nullptr,
                              {0, 0, DesiredSize().Width, DesiredSize().Height});
}

}  // namespace Platform::Wpf
