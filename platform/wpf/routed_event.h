// Routed events of the UI model: raised on an element and bubbling to its ancestors until a
// handler marks them handled.
#pragma once

#include <functional>
#include <string>

#include "platform/export.h"

namespace Platform::Wpf {

class UIElement;

struct RoutedEvent {
    std::u16string Name;
};

struct WEXO_EXPORT RoutedEventArgs {
    explicit RoutedEventArgs(const RoutedEvent& event) : Event(&event) {}
    virtual ~RoutedEventArgs() = default;
    const RoutedEvent* Event;
    UIElement* Source = nullptr;  // where the event was raised
    bool Handled = false;
};

struct WEXO_EXPORT KeyEventArgs : RoutedEventArgs {
    KeyEventArgs(const RoutedEvent& event, int key) : RoutedEventArgs(event), Key(key) {}
    int Key;  // the virtual key
};

struct WEXO_EXPORT TextCompositionEventArgs : RoutedEventArgs {
    TextCompositionEventArgs(const RoutedEvent& event, std::u16string text)
        : RoutedEventArgs(event), Text(std::move(text)) {}
    std::u16string Text;
};

using RoutedEventHandler = std::function<void(UIElement& sender, RoutedEventArgs& args)>;

}  // namespace Platform::Wpf
