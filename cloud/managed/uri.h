// The managed address value: text that is an absolute URI (a scheme, ':' and more), checked when
// it is made.
#pragma once

#include <string>

#include "platform/clr/exception.h"
#include "platform/export.h"

namespace WexoInterop::CloudStorage {

constexpr HRESULT COR_E_FORMAT = static_cast<HRESULT>(0x80131537);

class WEXO_EXPORT UriFormatException : public Platform::Clr::Exception {
public:
    explicit UriFormatException(std::u16string message)
        : Exception(std::move(message), COR_E_FORMAT) {}
};

class WEXO_EXPORT Uri {
public:
    // Throws UriFormatException for text that is no absolute URI.
    explicit Uri(std::u16string text);

    const std::u16string& ToString() const noexcept { return text_; }
    friend bool operator==(const Uri&, const Uri&) = default;

private:
    std::u16string text_;
};

}  // namespace WexoInterop::CloudStorage
