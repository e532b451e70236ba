/*
 * Computes the size a scaled rectangle covers and, the other way, the local size that fits a given
 * space. The axes are handled independently.
 */
#include "platform/wpf/transform.h"

#include <cmath>
#include <limits>

namespace Platform::Wpf {

const Clr::Type& Transform::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Media.Transform").Build();
    return type;
}

const Clr::Type& ScaleTransform::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Media.ScaleTransform")
                                       .Base(Transform::ClassType())
                                       .Build();
    return type;
}

Size ScaleTransform::TransformBounds(Size size) const {
    // Sizes cannot be negative, so a mirroring scale counts by its magnitude: width 10 at -2
    // covers 20.
    return {size.Width * std::fabs(scaleX_), size.Height * std::fabs(scaleY_)};
}

Size ScaleTransform::InverseBounds(Size available) const {
    // A zero scale fits any size in nothing.
    auto inverse = [](double length, double scale) {
        // A length of 100 at scale -2 gives 50. Testing for zero first also avoids 0 / 0, which
        // would be NaN.
        return scale == 0 ? std::numeric_limits<double>::infinity() : length / std::fabs(scale);
    };
    return {inverse(available.Width, scaleX_), inverse(available.Height, scaleY_)};
}

}  // namespace Platform::Wpf
