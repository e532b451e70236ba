// The attached text formatting mode of an element.
#pragma once

#include "platform/export.h"
#include "platform/wpf/dependency_object.h"

namespace Platform::Wpf {

enum class TextFormattingMode : int32_t { Ideal = 0, Display = 1 };

class WEXO_EXPORT TextOptions {
public:
    // "System.Windows.Media.TextOptions", publishing TextFormattingModeProperty.
    static const Clr::Type& ClassType();
    // Attached, of System.Int32 (the mode's value), Ideal by default.
    static Clr::Ref<DependencyProperty> TextFormattingModeProperty();
    static TextFormattingMode GetTextFormattingMode(const DependencyObject& element);
    static void SetTextFormattingMode(DependencyObject& element, TextFormattingMode mode);
};

}  // namespace Platform::Wpf
