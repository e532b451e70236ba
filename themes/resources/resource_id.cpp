#include "themes/resources/resource_id.h"

namespace Framework::Internal {

IResourceCollection<WexoPlatform::WexoStringW>::~IResourceCollection() = default;
IResourceCollection<Resources::ResourceID>::~IResourceCollection() = default;

namespace {

// The character's place in UTF-16 order. Only the first unit of a character can decide between
// two different characters, and a lead surrogate (D800..DBFF) sorts below E000..FFFF.
std::uint32_t Utf16Weight(wchar_t c) {
    const auto v = static_cast<std::uint32_t>(c);
    return v >= 0xE000 && v <= 0xFFFF ? v + 0x200000 : v;
}

}  // namespace

int CompareResourceKeys(const WexoPlatform::WexoStringW& a,
                        const WexoPlatform::WexoStringW& b) noexcept {
    const wchar_t* pa = a.GetString();
    const wchar_t* pb = b.GetString();
    const std::int32_t na = a.GetLength();
    const std::int32_t nb = b.GetLength();
    for (std::int32_t i = 0, n = na < nb ? na : nb; i < n; ++i) {
        if (pa[i] == pb[i]) continue;
        return Utf16Weight(pa[i]) < Utf16Weight(pb[i]) ? -1 : 1;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

}  // namespace Framework::Internal
