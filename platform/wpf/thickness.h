// The widths of a frame's four sides, as layout and resources use them.
#pragma once

#include "platform/clr/type.h"
#include "platform/export.h"

namespace Platform::Wpf {

struct WEXO_EXPORT Thickness {
    // "System.Windows.Thickness", a value type; held in a Value as Clr::Boxed<Thickness>.
    static const Clr::Type& ClassType();

    constexpr Thickness() = default;
    constexpr explicit Thickness(double uniform) noexcept
        : Left(uniform), Top(uniform), Right(uniform), Bottom(uniform) {}
    constexpr Thickness(double left, double top, double right, double bottom) noexcept
        : Left(left), Top(top), Right(right), Bottom(bottom) {}

    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    friend constexpr bool operator==(const Thickness&, const Thickness&) = default;
};

}  // namespace Platform::Wpf
