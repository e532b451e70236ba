// The size of a grid row or column: automatic, a number of pixels, or a share of what is left.
#pragma once

#include "platform/clr/type.h"
#include "platform/export.h"

namespace Platform::Wpf {

enum class GridUnitType : int32_t { Auto = 0, Pixel = 1, Star = 2 };

class WEXO_EXPORT GridLength {
public:
    // "System.Windows.GridLength", a value type; held in a Value as Clr::Boxed<GridLength>.
    static const Clr::Type& ClassType();

    constexpr GridLength() = default;
    constexpr explicit GridLength(double pixels) noexcept
        : value_(pixels), unit_(Wpf::GridUnitType::Pixel) {}
    constexpr GridLength(double value, Wpf::GridUnitType unit) noexcept
        : value_(value), unit_(unit) {}

    double Value() const noexcept { return value_; }
    Wpf::GridUnitType GridUnitType() const noexcept { return unit_; }
    friend constexpr bool operator==(const GridLength&, const GridLength&) = default;

private:
    double value_ = 0;
    Wpf::GridUnitType unit_ = Wpf::GridUnitType::Auto;
};

}  // namespace Platform::Wpf
