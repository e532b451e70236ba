// Sizes, rectangles and colours of the UI model, in pixels at 96 DPI.
#pragma once

#include <cstdint>

namespace Platform::Wpf {

struct Size {
    double Width = 0;
    double Height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An sRGB colour, alpha first. Converts from and to 0xAARRGGBB.
struct Color {
    uint8_t A = 0;
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;

    constexpr Color() = default;
    constexpr Color(uint32_t argb) noexcept
        : A(static_cast<uint8_t>(argb >> 24)),
          R(static_cast<uint8_t>(argb >> 16)),
          G(static_cast<uint8_t>(argb >> 8)),
          B(static_cast<uint8_t>(argb)) {}
    static constexpr Color FromArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) noexcept {
        Color c;
        c.A = a;
        c.R = r;
        c.G = g;
        c.B = b;
        return c;
    }
    constexpr uint32_t ToArgb() const noexcept {
        return static_cast<uint32_t>(A) << 24 | static_cast<uint32_t>(R) << 16 |
               static_cast<uint32_t>(G) << 8 | B;
    }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace Platform::Wpf
