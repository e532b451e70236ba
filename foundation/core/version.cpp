#include "foundation/core/version.h"

#include <algorithm>

#include "foundation/strings/string_utils.h"

namespace WexoUtils {

Version Version::FromString(const WexoPlatform::WexoStringW& text) {
    std::vector<int> components;
    for (const auto& piece : String::Split(text.GetString(), L'.', false, true)) {
        components.push_back(String::IntFromString(piece));
    }
    return Version(std::move(components));
}

bool operator<(const Version& a, const Version& b) noexcept {
    const auto& x = a.m_components;
    const auto& y = b.m_components;
    const size_t n = std::max(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const int u = i < x.size() ? x[i] : 0;
        const int v = i < y.size() ? y[i] : 0;
        if (u != v) return u < v;
    }
    return false;
}

}  // namespace WexoUtils
