// Panels: elements that own an ordered list of child elements and paint a background under them.
#pragma once

#include "platform/export.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/framework_element.h"

namespace Platform::Wpf {

class Panel;

// The children of a panel, in order.
class WEXO_EXPORT UIElementCollection {
public:
    explicit UIElementCollection(Panel& owner) : owner_(owner) {}
    // ArgumentException when the element already has a parent.
    void Add(Clr::Ref<UIElement> element);
    void Remove(UIElement& element);
    size_t Count() const;
    UIElement* operator[](size_t index) const;

private:
    Panel& owner_;
};

class WEXO_EXPORT Panel : public FrameworkElement {
public:
    static const Clr::Type& ClassType();
    static Clr::Ref<DependencyProperty> BackgroundProperty();

    UIElementCollection& Children() noexcept { return children_; }
    Clr::Ref<Brush> Background() const;
    void SetBackground(Clr::Ref<Brush> brush);

protected:
    explicit Panel(const Clr::Type& type) : FrameworkElement(type), children_(*this) {}
    // Fills the desired size with the background, when there is one.
    void OnRender(DrawingContext& context) override;

private:
    friend class UIElementCollection;
    UIElementCollection children_;
};

}  // namespace Platform::Wpf
