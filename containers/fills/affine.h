// A fountain's affine transform taken apart into scale, skew, rotation and translation, the
// form fill.xml stores, and put back together.
#pragma once

#include <array>

#include "platform/export.h"

// x' = m[0]·x + m[1]·y + m[2], y' = m[3]·x + m[4]·y + m[5].
using AffineMatrix = std::array<double, 6>;

struct AffineDecomposition {
    double scaleX = 1;
    double scaleY = 1;
    double skew = 0;      // a tangent, not an angle
    double rotation = 0;  // radians
    double translateX = 0;
    double translateY = 0;
};

// False when the axes are degenerate (a zero axis, or axes within 0.9 degrees of each other);
// each value is stored as soon as it is known, so a failure leaves the earlier ones set. Never
// yields NaN for a finite transform.
WEXO_EXPORT bool DecomposeAffine(AffineDecomposition& out, const AffineMatrix& transform);
// Always writes the transform; false when a scale is exactly 0.
WEXO_EXPORT bool ComposeAffine(AffineMatrix& out, const AffineDecomposition& parts);
