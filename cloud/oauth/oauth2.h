// The OAuth2 authorization-code client of a cloud provider: it signs in silently by refreshing
// or through the host's sign-in window, keeps the access token and its validity, and makes the
// provider's authorized REST requests. Times are seconds since 1970 from the wall clock hook.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cloud/http/request.h"
#include "cloud/json/json_value.h"
#include "cloud/oauth/auth_handler.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoCloud::OAuth2 {

using String = WexoPlatform::WexoStringT<wchar_t>;
// (name, value) pairs in order.
using ParameterList = WexoWeb::Http::HeaderList;

struct Settings {
    String authorizeUrl;
    String tokenUrl;
    String redirectUri;
    String clientId;
    String clientSecret;
    std::vector<String> scopes;
    int32_t width = 0;
    int32_t height = 0;
};

struct TokenInfo {
    String accessToken;
    String refreshToken;
    int32_t expiresIn = 0;
    String tokenType;
};

// The text of a token reply that is no JSON object, or has no access token.
inline constexpr wchar_t kInvalidJsonData[] = L"Invalid JSON data";

class WEXO_EXPORT Service {
public:
    // The handler is not owned and must outlive the service.
    Service(IAuthHandler* authHandler, Settings settings);
    virtual ~Service() = default;

    // 0 is success. The base revokes nothing.
    virtual int RevokeToken(String refreshToken);
    // Parameters a provider adds to the authorization address; the base adds none.
    virtual void AddAuthorizeParameters(ParameterList& parameters);

    // Silent refresh with the handler's refresh token, else the interactive sign-in.
    AuthStatus::Result Login();
    // 0 when a new access token came, 1 otherwise; the previous token stays on failure.
    int Refresh(const wchar_t* refreshToken);
    // Handles one address the sign-in window reached; the outcome goes into status.
    void OnAuthCompleted(AuthStatus& status);
    // Null when no valid token can be had; signs in first when the token is not valid.
    std::shared_ptr<WexoWeb::Http::Request> CreateAuthorizedRequest(const wchar_t* verb,
                                                                    const String& url);
    // Null on any failure, with *errorText as ReadJsonResponse leaves it.
    std::shared_ptr<Json::Variant> SendJsonRequest(const wchar_t* verb, const String& url,
                                                   const WexoUtils::Any* body, String* errorText,
                                                   const WexoWeb::Http::ErrorReader& reader);
    WexoWeb::Http::Response PostForm(const String& url, const ParameterList& parameters);
    // Without data a GET; time-out 0 keeps the table's own.
    WexoWeb::Http::Response PostData(const String& url, const void* data, uint64_t size,
                                     const wchar_t* contentType);
    // False for a reply that is no JSON object or holds no access token text.
    static bool ParseTokenReply(TokenInfo& out, const WexoUtils::Any* reply);

    // Valid: not empty, and issued <= now < expiry.
    bool IsTokenValid() const;
    // Empty token, forgotten refresh token, times 0; true when revoking answered 0.
    bool SignOut();

    void SetLanguage(uint16_t language) { language_ = language; }
    uint16_t GetLanguage() const { return language_; }
    const String& GetAccessToken() const { return accessToken_; }
    int64_t GetIssued() const { return issued_; }
    int64_t GetExpiry() const { return expiry_; }
    IAuthHandler* GetAuthHandler() const { return authHandler_; }
    const Settings& GetSettings() const { return settings_; }

    // Seconds since 1970 by the wall clock.
    static int64_t Now();

private:
    void StoreToken(const TokenInfo& token);
    ParameterList TokenForm(const wchar_t* grant, const wchar_t* name, const String& value) const;

    IAuthHandler* authHandler_;
    Settings settings_;
    String accessToken_;
    int64_t issued_ = 0;
    int64_t expiry_ = 0;
    uint16_t language_ = 0x0400;
};

}  // namespace WexoCloud::OAuth2
