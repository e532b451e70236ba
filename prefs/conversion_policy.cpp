/*
 * Converts preference values to and from stored texts, with an integer form for booleans only. The
 * policies hold no state.
 */
#include "prefs/conversion_policy.h"

using WexoPlatform::WexoStringW;
using WexoUtils::Any;

namespace WexoPref::Detail {

IConversionPolicy::~IConversionPolicy() = default;

WexoStringW ConversionPolicy<bool>::ToText(const Any& value) const {
    return value.Get<bool>() ? L"1" : L"0";
}

Any ConversionPolicy<bool>::FromText(const WexoStringW& text) const {
    if (text == L"1") return Any(true);
    if (text == L"0") return Any(false);
    // Other spellings, such as "true" or an empty text, end up here; the registry catches this and
    // uses the default.
    throw BadConversion();
}

std::unique_ptr<IConversionPolicy> ConversionPolicy<bool>::Clone() const {
    return std::make_unique<ConversionPolicy<bool>>();
}

bool ConversionPolicy<bool>::ToInteger(const Any& value, std::uint32_t& out) const {
    out = value.Get<bool>() ? 1 : 0;
    return true;
}

bool ConversionPolicy<bool>::FromInteger(std::int32_t in, Any& out) const {
    // Nonzero counts as true, so -3 gives true and ToInteger then returns 1.
    out = in != 0;
    return true;
}

WexoStringW ConversionPolicy<WexoStringW>::ToText(const Any& value) const {
    return value.Get<WexoStringW>();
}

// Accepts every text, the empty one included, so BadConversion never comes from here.
Any ConversionPolicy<WexoStringW>::FromText(const WexoStringW& text) const { return Any(text); }

std::unique_ptr<IConversionPolicy> ConversionPolicy<WexoStringW>::Clone() const {
    return std::make_unique<ConversionPolicy<WexoStringW>>();
}

}  // namespace WexoPref::Detail
