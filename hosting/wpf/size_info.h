// Sizes exchanged with the host: pixel sizes and rectangles, the three sizes of a hosted
// control, and the host's scaling callback that turns a control's sizes into its own pixels.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/core/delegate.h"

namespace Framework::common_types {

struct CSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

struct CRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

}  // namespace Framework::common_types

struct WPFSizeInfo {
    Framework::common_types::CSize minimum;
    Framework::common_types::CSize preferred;
    Framework::common_types::CSize maximum;
};

using ScalingCallback =
    WexoUtils::Delegate<Framework::common_types::CSize(Framework::common_types::CSize)>;

// Truncates toward zero; out of range saturates and NaN gives 0 (a plain cast would be undefined).
inline std::int32_t ToInt32(double value) noexcept {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
