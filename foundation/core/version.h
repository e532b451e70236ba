// A dotted version number ("1.10.2"), ordered component by component; a missing component
// counts as 0, so "1.2" and "1.2.0" are equal.
#pragma once

#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoUtils {

class WEXO_EXPORT Version {
public:
    Version() = default;
    explicit Version(std::vector<int> components) : components_(std::move(components)) {}

    // Each non-empty piece between dots read as an integer; a piece without digits is 0.
    static Version FromString(const WexoPlatform::WexoStringW& text);

    const std::vector<int>& GetComponents() const noexcept { return components_; }

    friend WEXO_EXPORT bool operator<(const Version& a, const Version& b) noexcept;

private:
    std::vector<int> components_;
};

}  // namespace WexoUtils
