// Library strings as standard strings for comparisons and messages, and a scoped switch of the
// process's ANSI code page.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/win/codepage.h"

namespace WexoTest {

inline std::wstring Wide(const WexoPlatform::WexoStringT<wchar_t>& s) {
    return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()));
}

inline std::string Narrow(const WexoPlatform::WexoStringT<char>& s) {
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

inline std::vector<std::wstring> Wide(const std::vector<WexoPlatform::WexoStringT<wchar_t>>& v) {
    std::vector<std::wstring> out;
    out.reserve(v.size());
    for (const auto& s : v) out.push_back(Wide(s));
    return out;
}

// Name and value pairs as "(name|value)" each, in order.
inline std::wstring Pairs(const std::vector<std::pair<WexoPlatform::WexoStringT<wchar_t>,
                                                      WexoPlatform::WexoStringT<wchar_t>>>& pairs) {
    std::wstring out;
    for (const auto& [name, value] : pairs) out += L"(" + Wide(name) + L"|" + Wide(value) + L")";
    return out;
}

// Sets the ANSI code page for one scope and restores the one before, also when an assertion
// ends the test early.
class ScopedAnsiCodePage {
public:
    explicit ScopedAnsiCodePage(UINT codePage) : old_(Platform::Win32::SetAnsiCodePage(codePage)) {}
    ~ScopedAnsiCodePage() { Restore(); }
    ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
    ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;
    // The code page before, 0 when the new one was refused.
    UINT Previous() const { return old_; }
    // Restores the code page before now rather than at the end of the scope.
    void Restore() {
        if (old_ != 0) Platform::Win32::SetAnsiCodePage(old_);
        old_ = 0;
    }

private:
    UINT old_;
};

}  // namespace WexoTest
