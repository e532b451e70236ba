// The host's sign-in handler: it shows the service's sign-in page, reports every address the
// window reaches, and keeps the refresh token between runs. An any-value carries a pointer to it
// (not owned), compared by address.
#pragma once

#include <cstdint>

#include "foundation/core/any.h"
#include "foundation/core/delegate.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoCloud {

// The outcome of one address reached by the sign-in window, or of a whole sign-in.
struct AuthStatus {
    enum Result : int32_t { Success = 0, Error = 1, Cancel = 2, Ignore = 3 };

    Result result = Success;
    WexoPlatform::WexoStringT<wchar_t> navigateUri;
    WexoPlatform::WexoStringT<wchar_t> errorMessage;
};

class WEXO_EXPORT IAuthHandler {
public:
    // The completion writes its outcome into the status it is given, too.
    using Completion = WexoUtils::Delegate<AuthStatus::Result(AuthStatus&)>;

    // Shows the window at uri and calls the completion with each address it reaches.
    virtual AuthStatus::Result ShowAuth(const wchar_t* uri, int width, int height,
                                        Completion callback) = 0;
    // Empty when the host keeps none.
    virtual WexoPlatform::WexoStringT<wchar_t> GetRefreshToken() = 0;
    // Empty forgets it.
    virtual void SetRefreshToken(const wchar_t* token) = 0;

protected:
    ~IAuthHandler() = default;
};

}  // namespace WexoCloud

template <>
struct WexoUtils::AnyTraits<WexoCloud::IAuthHandler*>
    : WexoUtils::AnyAddressComparison<WexoCloud::IAuthHandler*> {};
