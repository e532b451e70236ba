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

// 0xAARRGGBB.
using Color = uint32_t;

}  // namespace Platform::Wpf
