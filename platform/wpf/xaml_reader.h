// Reads resource XAML: a ResourceDictionary of keyed Styles (a TargetType given as
// {x:Type Shape} or {x:Type TextBlock}, Setters whose Setter.Value holds a brush or a number)
// and SolidColorBrushes (Color "#aarrggbb"), in the presentation and XAML-language namespaces.
// Anything else, and text that is not well-formed XML, raises XamlParseException.
#pragma once

#include <string>
#include <string_view>

#include "platform/clr/exception.h"
#include "platform/clr/object.h"
#include "platform/export.h"

namespace Platform::Wpf {

class WEXO_EXPORT XamlParseException : public Clr::Exception {
public:
    // The position is 1-based; 0 when no node is at fault.
    XamlParseException(std::u16string message, int lineNumber, int linePosition);
    int LineNumber() const noexcept { return lineNumber_; }
    int LinePosition() const noexcept { return linePosition_; }

private:
    int lineNumber_;
    int linePosition_;
};

class WEXO_EXPORT XamlReader {
public:
    // Elements nested deeper than this raise XamlParseException before anything is read.
    static constexpr int kMaxDepth = 1000;
    // The root object of the XAML document that the text holds.
    static Clr::Ref<Clr::Object> Load(std::u16string_view xaml);
};

}  // namespace Platform::Wpf
