// Writes ASCII pieces into a wide text of exactly the length they make: the pieces are given
// once to measure and once to write, so the text is allocated once and never grows.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/strings/wexo_string.h"
#include "themes/tables/theme_props.h"

namespace Framework::Theme {

class TextWriter {
public:
    explicit TextWriter(wchar_t* out) noexcept : out_(out) {}

    void Put(std::string_view piece) noexcept {
        if (out_)
            for (char c : piece) out_[size_++] = static_cast<unsigned char>(c);
        else
            size_ += piece.size();
    }
    void Put(char c) noexcept {
        if (out_) out_[size_] = static_cast<unsigned char>(c);
        ++size_;
    }
    void Hex(uint8_t value) noexcept {
        static constexpr char kDigits[] = "0123456789abcdef";
        Put(kDigits[value >> 4]);
        Put(kDigits[value & 15]);
    }
    void Decimal(int32_t value) noexcept {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Put(std::string_view(digits, static_cast<size_t>(end - digits)));
    }
    // "#aarrggbb"
    void ColorWithAlpha(ARGB c) noexcept {
        Put('#');
        Hex(c.a), Hex(c.r), Hex(c.g), Hex(c.b);
    }
    size_t size() const noexcept { return size_; }

private:
    wchar_t* out_;
    size_t size_ = 0;
};

// Runs emit(TextWriter&) to measure, then again to fill a text of that length.
template <typename Emit>
WexoPlatform::WexoStringW WriteText(const Emit& emit) {
    TextWriter measure(nullptr);
    emit(measure);
    const auto length = static_cast<int32_t>(measure.size());
    WexoPlatform::WexoStringW text;
    TextWriter writer(text.GetBufferSetLength(length));
    emit(writer);
    text.ReleaseBufferSetLength(length);
    return text;
}

}  // namespace Framework::Theme
