#include "containers/fills/affine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// 89.1 degrees: the two axes must stay more than 0.9 degrees apart.
constexpr double kMaxSkewAngle = 1.5550883635269477;

}  // namespace

bool DecomposeAffine(AffineDecomposition& out, const AffineMatrix& m) {
    out.translateX = m[2];
    out.translateY = m[5];
    const bool flip = m[0] < 0 && m[0] * m[4] - m[1] * m[3] < 0;
    const double a = flip ? -m[0] : m[0];
    const double c = flip ? -m[3] : m[3];
    out.rotation = std::atan2(c, a);
    const double lengthX = std::sqrt(a * a + c * c);
    out.scaleX = flip ? -lengthX : lengthX;
    // A zero x axis has no direction to measure the y axis against.
    if (lengthX <= 0) return false;
    const double lengthY = std::sqrt(m[1] * m[1] + m[4] * m[4]);
    if (lengthY <= 0) return false;
    // Rounding can push the cosine just past ±1, where acos gives NaN.
    const double cosine =
        std::clamp((m[1] * m[0] + m[4] * m[3]) / (lengthY * out.scaleX), -1.0, 1.0);
    const double phi = std::acos(cosine);
    out.scaleY = std::abs(std::sin(phi)) * lengthY;
    if (out.scaleY <= 0) return false;
    const double beta = std::numbers::pi / 2 - phi;
    if (std::abs(beta) >= kMaxSkewAngle) return false;
    out.skew = std::tan(beta);
    if (std::sin(-out.rotation) * m[1] + std::cos(-out.rotation) * m[4] < 0) {
        out.scaleY = -out.scaleY;
        out.skew = -out.skew;
    }
    return true;
}

bool ComposeAffine(AffineMatrix& out, const AffineDecomposition& p) {
    const double cosine = std::cos(p.rotation);
    const double sine = std::sin(p.rotation);
    out[0] = p.scaleX * cosine;
    out[1] = p.scaleY * (p.skew * cosine - sine);
    out[2] = p.translateX;
    out[3] = p.scaleX * sine;
    out[4] = p.scaleY * (cosine + p.skew * sine);
    out[5] = p.translateY;
    return p.scaleX != 0 && p.scaleY != 0;
}
