/*
 * Gets an access token from a provider's token endpoint and puts it on REST requests. When the
 * kept token is not valid, the sign-in first tries the handler's refresh token and then the host's
 * window, whose addresses come back through a completion. Both ways post a form, read the reply
 * with the same parser and store the token with its times. Storing comes after parsing, so a
 * failed exchange leaves the kept token as it was. Nothing here takes a lock, so sharing one
 * service between threads needs locking outside.
 */
#include "cloud/oauth/oauth2.h"

#include <cmath>
#include <limits>

#include "foundation/core/time.h"
#include "foundation/io/mime_type.h"
#include "foundation/io/url.h"
#include "foundation/memory/buffer.h"

namespace WexoCloud::OAuth2 {

namespace {

// Server numbers: toward zero, NaN 0, the ends of the range beyond it.
int32_t ToInt32(double value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    // An out-of-range double must not reach the cast, which would be undefined. Infinities pass
    // through trunc and end in these two tests.
    if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

// expires_in - 60 in 32 bits, saturating instead of wrapping.
int32_t LessOneMinute(int32_t expiresIn) {
    // The test comes before the subtraction because signed overflow is undefined. 3600 gives 3540;
    // -2147483600 is below the limit of -2147483588 and gives the smallest int32_t.
    return expiresIn < std::numeric_limits<int32_t>::min() + 60
               ? std::numeric_limits<int32_t>::min()
               : expiresIn - 60;
}

String JoinScopes(const std::vector<String>& scopes) {
    String joined;
    for (const String& scope : scopes) {
        if (!joined.IsEmpty()) joined += L' ';
        joined += scope;
    }
    return joined;
}

// The first of several equal names wins. The result points into the list, which must outlive it;
// null means the name is absent, while an empty value still gives a pointer.
const String* FindParameter(const ParameterList& parameters, const wchar_t* name) {
    for (const auto& [n, v] : parameters)
        if (n == name) return &v;
    return nullptr;
}

}  // namespace

Service::Service(IAuthHandler* authHandler, Settings settings)
    : authHandler_(authHandler), settings_(std::move(settings)) {}

int Service::RevokeToken(String) { return 0; }

void Service::AddAuthorizeParameters(ParameterList&) {}

int64_t Service::Now() {
    // The clock's ticks count from 1601, so the distance to 1970 is taken off before the division
    // drops the fraction of a second.
    const int64_t ticks = WexoUtils::GetWallClock().Now().Ticks();
    return (ticks - WexoUtils::kTicksFrom1601To1970) / WexoUtils::kTicksPerSecond;
}

bool Service::IsTokenValid() const {
    const int64_t now = Now();
    // The lower bound matters when the wall clock is set back: a time before the issue makes the
    // token invalid.
    return !accessToken_.IsEmpty() && issued_ <= now && now < expiry_;
}

void Service::StoreToken(const TokenInfo& token) {
    accessToken_ = token.accessToken;
    issued_ = Now();
    // Widened to 64 bits, so adding it to the issue time can't overflow 32 bits. A lifetime of 0
    // puts the expiry 60 seconds before the issue, and the token is invalid from the start.
    const int64_t lifetime = LessOneMinute(token.expiresIn);
    expiry_ = issued_ + lifetime;
}

ParameterList Service::TokenForm(const wchar_t* grant, const wchar_t* name,
                                 const String& value) const {
    return {{L"grant_type", grant},
            {name, value},
            {L"client_id", settings_.clientId},
            {L"client_secret", settings_.clientSecret},
            {L"redirect_uri", settings_.redirectUri}};
}

AuthStatus::Result Service::Login() {
    // With an empty refresh token Refresh answers 1 without a network call, so a first run goes
    // straight to the window.
    if (authHandler_ && Refresh(authHandler_->GetRefreshToken()) == 0) return AuthStatus::Success;
    if (!authHandler_) return AuthStatus::Error;
    ParameterList parameters = {{L"client_id", settings_.clientId},
                                {L"scope", JoinScopes(settings_.scopes)},
                                {L"response_type", L"code"},
                                {L"redirect_uri", settings_.redirectUri}};
    AddAuthorizeParameters(parameters);
    String url = settings_.authorizeUrl;
    WexoUtils::Url::AppendQuery(url, parameters);
    // The completion holds a bare pointer to this service, so the service must live until the
    // handler has stopped calling it. The returned result tells the window whether this address
    // settled the sign-in; Ignore means it did not.
    const auto completion = IAuthHandler::Completion(this, [](void* service, AuthStatus& status) {
        static_cast<Service*>(service)->OnAuthCompleted(status);
        return status.result;
    });
    return authHandler_->ShowAuth(url, settings_.width, settings_.height, completion);
}

void Service::OnAuthCompleted(AuthStatus& status) {
    if (status.result != AuthStatus::Success) return;
    // Pages on the way, such as a consent page, end here. The comparison heeds case, so a host
    // written LOGIN does not match login.
    if (!status.navigateUri.StartsWith(settings_.redirectUri)) {
        status.result = AuthStatus::Ignore;
        return;
    }
    const ParameterList query = WexoUtils::Url::GetQueryParameters(status.navigateUri);
    const String* code = FindParameter(query, L"code");
    if (!code || code->IsEmpty()) {
        const String* description = FindParameter(query, L"error_description");
        const String* error = FindParameter(query, L"error");
        // An empty description falls back to the error code; with neither, the text is empty.
        status.errorMessage = description && !description->IsEmpty() ? *description
                              : error                                ? *error
                                                                     : String();
        status.result = AuthStatus::Error;
        return;
    }
    const WexoWeb::Http::Response response =
        PostForm(settings_.tokenUrl, TokenForm(L"authorization_code", L"code", *code));
    WexoUtils::Any json;
    String errorText;
    if (!WexoWeb::Http::ReadJsonResponse(response, json, &errorText,
                                         WexoWeb::Http::ErrorReader())) {
        status.errorMessage = errorText;
        status.result = AuthStatus::Error;
        return;
    }
    TokenInfo token;
    if (!ParseTokenReply(token, &json)) {
        status.errorMessage = kInvalidJsonData;
        status.result = AuthStatus::Error;
        return;
    }
    StoreToken(token);
    // The code reply's refresh token replaces the kept one, also when it is empty.
    if (authHandler_) authHandler_->SetRefreshToken(token.refreshToken);
}

// Each way to fail returns before StoreToken, so a token that is still valid stays usable.
int Service::Refresh(const wchar_t* refreshToken) {
    if (!refreshToken || !*refreshToken) return 1;
    const WexoWeb::Http::Response response =
        PostForm(settings_.tokenUrl, TokenForm(L"refresh_token", L"refresh_token", refreshToken));
    WexoUtils::Any json;
    if (!WexoWeb::Http::ReadJsonResponse(response, json, nullptr, WexoWeb::Http::ErrorReader()))
        return 1;
    TokenInfo token;
    if (!ParseTokenReply(token, &json)) return 1;
    StoreToken(token);
    // A service that rotates refresh tokens sends a new one; keeping the old would force an
    // interactive sign-in on the next run.
    if (!token.refreshToken.IsEmpty() && authHandler_)
        authHandler_->SetRefreshToken(token.refreshToken);
    return 0;
}

bool Service::ParseTokenReply(TokenInfo& out, const WexoUtils::Any* reply) {
    if (!reply || !reply->IsTypeCompatible<Json::Object>()) return false;
    const Json::Object& object = reply->Get<Json::Object>();
    const String accessToken = Json::GetString(object, L"access_token", L"");
    // Without an access token requests would go out with a bare "Bearer ".
    if (accessToken.IsEmpty()) return false;
    // Nothing is written to out before this point, so a false answer leaves it untouched. The
    // lifetime must be a JSON number: the text "3600" counts as 0, like a missing one.
    out.accessToken = accessToken;
    out.refreshToken = Json::GetString(object, L"refresh_token", L"");
    const WexoUtils::Any* expires = object.Find(L"expires_in");
    out.expiresIn =
        expires && expires->IsTypeCompatible<double>() ? ToInt32(expires->Get<double>()) : 0;
    out.tokenType = Json::GetString(object, L"token_type", L"");
    return true;
}

std::shared_ptr<WexoWeb::Http::Request> Service::CreateAuthorizedRequest(const wchar_t* verb,
                                                                         const String& url) {
    // The token is not checked again after a sign-in, so one that came without expires_in still
    // serves this request, and the next call signs in anew.
    if (!IsTokenValid() && Login() != AuthStatus::Success) return nullptr;
    auto request = std::make_shared<WexoWeb::Http::Request>(url, verb);
    request->GetConnection()->SetLanguage(language_);
    String bearer = L"Bearer ";
    bearer += accessToken_;
    request->SetHeader(L"Authorization", bearer);
    return request;
}

std::shared_ptr<Json::Variant> Service::SendJsonRequest(const wchar_t* verb, const String& url,
                                                        const WexoUtils::Any* body,
                                                        String* errorText,
                                                        const WexoWeb::Http::ErrorReader& reader) {
    const auto request = CreateAuthorizedRequest(verb, url);
    if (!request) return nullptr;
    request->GetConnection()->SetLanguage(language_);
    if (body) request->SetJsonBody(*body);
    const WexoWeb::Http::Response response = request->Send();
    WexoUtils::Any json;
    if (!WexoWeb::Http::ReadJsonResponse(response, json, errorText, reader)) return nullptr;
    return std::make_shared<Json::Variant>(std::move(json));
}

WexoWeb::Http::Response Service::PostForm(const String& url, const ParameterList& parameters) {
    const WexoUtils::Url::NarrowString body = WexoUtils::Url::BuildQuery(parameters);
    String type = L"application/x-www-form-urlencoded; charset=";
    type += WexoUtils::Mime::QuoteParameterValue(L"UTF-8");
    return PostData(url, body.GetString(), static_cast<uint64_t>(body.GetLength()), type);
}

WexoWeb::Http::Response Service::PostData(const String& url, const void* data, uint64_t size,
                                          const wchar_t* contentType) {
    // A null pointer or size 0 makes this a GET, and contentType is then not used.
    if (!data || size == 0) return WexoWeb::Http::Get(url, language_, 0);
    WexoUtils::Memory::Buffer buffer;
    buffer.Write(data, size, nullptr, 0, true);
    return WexoWeb::Http::Post(url, buffer, contentType, language_, 0);
}

bool Service::SignOut() {
    accessToken_.Empty();
    String refreshToken;
    if (authHandler_) {
        // Read before it is cleared, because RevokeToken needs it below. The local state is gone
        // by then, so a failed revocation shows in the result alone.
        refreshToken = authHandler_->GetRefreshToken();
        authHandler_->SetRefreshToken(L"");
    }
    issued_ = 0;
    expiry_ = 0;
    return RevokeToken(refreshToken) == 0;
}

}  // namespace WexoCloud::OAuth2
