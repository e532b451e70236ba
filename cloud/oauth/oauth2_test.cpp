/*
 * Drives the OAuth2 service against a scripted local HTTP server, with a hand-moved clock and a
 * handler that stands in for the sign-in window. The server is given its replies in the order the
 * client will ask for them, so each script mirrors the expected calls: a refresh if the handler
 * holds a token, then the authorization page, then the code exchange. Tests check the service's
 * state, what the handler was shown and told to store, and the requests the server saw. The last
 * test uses a fake sign-in service instead of a script.
 */
#include "cloud/oauth/oauth2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cloud/json/json.h"
#include "foundation/core/time.h"
#include "tests/fake_sign_in_service.h"
#include "tests/http_server.h"
#include "tests/text_helpers.h"

namespace {

using Server = WexoTest::HttpTestServer;
using WexoCloud::AuthStatus;
using WexoCloud::OAuth2::Service;
using WexoCloud::OAuth2::Settings;
using WexoCloud::OAuth2::String;
using WexoTest::Wide;
using WexoUtils::Any;

// ASCII text as wide text.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

constexpr wchar_t kRedirect[] = L"https://login.example.net/oauth20_desktop.srf";

// A clock the tests move by hand, in seconds since 1970.
class TestClock final : public WexoUtils::IWallClock {
public:
    // Installs itself as the process-wide clock and keeps the one before it. seconds is declared
    // ahead of previous_, so it already has its value when the hook starts to point here.
    TestClock() : previous_(WexoUtils::SetWallClock(this)) {}
    // Puts the earlier clock back, so nothing is left pointing at a destroyed object. Nested
    // clocks must therefore end in reverse order.
    ~TestClock() { WexoUtils::SetWallClock(previous_); }
    WexoUtils::Time Now() override {
        // The inverse of Service::Now: seconds since 1970 become ticks since 1601, so GetIssued
        // can be compared with seconds directly.
        return WexoUtils::Time::FromTicks(WexoUtils::kTicksFrom1601To1970 +
                                          seconds * WexoUtils::kTicksPerSecond);
    }
    int64_t GetLocalOffset(WexoUtils::Time, bool) override { return 0; }
    // A fixed start keeps the results independent of the real time. Tests move it forward to age a
    // token.
    int64_t seconds = 1'800'000'000;

private:
    WexoUtils::IWallClock* previous_;
};

// Plays the browser: fetches the sign-in address without following redirects and reports the
// address it is sent on to, or answers a scripted result without a call.
class ScriptedAuthHandler final : public WexoCloud::IAuthHandler {
public:
    // Browse: the redirect is the first address reported; LateRedirect: a consent page is
    // reported first and the redirect only after it.
    enum class Mode { Browse, LateRedirect, CancelAtOnce, AnswerSeven };

    // Records the address and size first, so even the modes that make no call leave a trace in
    // shown. Its return value becomes the result of Login.
    AuthStatus::Result ShowAuth(const wchar_t* uri, int width, int height,
                                Completion callback) override {
        shown.emplace_back(uri);
        size = {width, height};
        if (mode == Mode::CancelAtOnce) return AuthStatus::Cancel;
        // 7 is no named result, but the enum has a fixed underlying type, so the value is legal.
        // It shows that Login hands on what the window answers without mapping it.
        if (mode == Mode::AnswerSeven) return static_cast<AuthStatus::Result>(7);
        if (mode == Mode::LateRedirect) {
            AuthStatus consent;
            consent.navigateUri = L"https://login.example.net/consent?client_id=client-1";
            const AuthStatus::Result result = callback(consent);
            reached.push_back({Wide(consent.navigateUri), result, Wide(consent.errorMessage)});
            // Ignore is the sign to go on browsing; another answer would settle the sign-in at the
            // consent page, and the redirect would never be fetched.
            if (result != AuthStatus::Ignore) return result;
        }
        WexoWeb::Http::Request request(uri, nullptr);
        // With redirects followed, the request would run on to the redirect address itself.
        // Stopping at the 302 lets its Location header be read and reported as the address
        // reached.
        request.GetConnection()->SetAllowRedirect(false);
        WexoWeb::Http::Response response = request.Send();
        const String* location = response.FindHeader(L"Location");
        AuthStatus status;
        // A reply without a Location header counts as a page that stays open, so the address asked
        // for is reported.
        status.navigateUri = location ? *location : String(uri);
        const AuthStatus::Result result = callback(status);
        // Recorded after the callback, because the service changes the status in place: the result
        // and error text here are the ones it wrote.
        reached.push_back({Wide(status.navigateUri), result, Wide(status.errorMessage)});
        return result;
    }
    String GetRefreshToken() override { return refreshToken; }
    // refreshToken plays the stored value, while stored keeps a log of the calls. The log tells a
    // handler that was never called from one told to store an empty text.
    void SetRefreshToken(const wchar_t* token) override {
        refreshToken = token;
        stored.emplace_back(token);
    }

    struct Reached {
        std::wstring uri;
        AuthStatus::Result result;
        std::wstring error;
    };
    Mode mode = Mode::Browse;
    String refreshToken;
    std::vector<std::wstring> shown;
    std::vector<std::wstring> stored;
    std::vector<Reached> reached;
    std::pair<int, int> size;
};

// A provider's service: it adds its own authorization parameter.
class LocaleService final : public Service {
public:
    using Service::Service;
    // The base adds nothing, so locale in the shown address proves that Login calls the override.
    void AddAuthorizeParameters(WexoCloud::OAuth2::ParameterList& parameters) override {
        parameters.emplace_back(L"locale", L"de");
    }
};

// Both endpoints point at the test server, but the redirect address does not: it is compared as
// text and never fetched. The blank in the secret and the two scopes make the tests cover form
// encoding, where a blank becomes a plus sign.
Settings MakeSettings(const Server& server) {
    Settings settings;
    settings.authorizeUrl = Wide(server.Url("/oauth20_authorize.srf")).c_str();
    settings.tokenUrl = Wide(server.Url("/oauth20_token.srf")).c_str();
    settings.redirectUri = kRedirect;
    settings.clientId = L"client-1";
    settings.clientSecret = L"made up secret";
    settings.scopes = {L"wl.signin", L"wl.offline_access"};
    settings.width = 520;
    settings.height = 770;
    return settings;
}

// The reason phrase matters in failing replies: with an empty body it is the error text a test
// expects, as in "Bad Request".
Server::Reply Json(std::string body, int status = 200, std::string reason = "OK") {
    Server::Reply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = std::move(body);
    return reply;
}

Server::Reply RedirectTo(const std::wstring& location) {
    Server::Reply reply;
    reply.status = 302;
    reply.reason = "Found";
    // Narrows character by character, which is right for ASCII addresses alone.
    reply.headers = {{"Location", std::string(location.begin(), location.end())}};
    return reply;
}

// The refresh token differs from the refresh-1 that tests start with, so a rotation can be seen.
// 3600 seconds less the minute give a validity of 3540.
const std::string kTokens =
    R"({"access_token":"access-1","refresh_token":"refresh-2","expires_in":3600,"token_type":"bearer"})";

class OAuth2Test : public ::testing::Test {
protected:
    void SetUp() override {
        // A proxy set in the environment could draw the calls away from the local server. Both
        // spellings are cleared, since both are in common use.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            ::unsetenv(name);
    }
    TestClock clock;
    ScriptedAuthHandler handler;
};

TEST_F(OAuth2Test, SilentRefreshShowsNoWindow) {
    Server server({Json(kTokens)});
    handler.refreshToken = L"refresh-1";
    Service service(&handler, MakeSettings(server));
    EXPECT_EQ(service.Login(), AuthStatus::Success);
    // No window means the refresh alone signed in; the single reply in the script would not have
    // covered a code exchange as well.
    EXPECT_TRUE(handler.shown.empty());
    EXPECT_EQ(Wide(service.GetAccessToken()), L"access-1");
    EXPECT_EQ(service.GetIssued(), clock.seconds);
    EXPECT_EQ(service.GetExpiry(), clock.seconds + 3540);
    // A rotated refresh token is kept for the next run.
    EXPECT_EQ(handler.stored, (std::vector<std::wstring>{L"refresh-2"}));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/oauth20_token.srf");
    EXPECT_EQ(*requests[0].Find("Content-Type"),
              "application/x-www-form-urlencoded; charset=UTF-8");
    // The whole body is compared, so the order of the pairs in TokenForm is part of what is
    // tested, along with the encoding of the blanks and the redirect address.
    EXPECT_EQ(requests[0].body,
              "grant_type=refresh_token&refresh_token=refresh-1&client_id=client-1&client_secret="
              "made+up+secret&redirect_uri=https%3A%2F%2Flogin.example.net%2Foauth20_desktop.srf");
}

TEST_F(OAuth2Test, InteractiveSignIn) {
    // The three replies answer the refused refresh of the stale token, the authorization page and
    // the code exchange, in that order.
    std::vector<Server::Reply> script = {Json("{}", 400, "Bad Request"),
                                         RedirectTo(std::wstring(kRedirect) + L"?code=code-9"),
                                         Json(kTokens)};
    Server server(script);
    handler.refreshToken = L"stale";
    LocaleService service(&handler, MakeSettings(server));
    EXPECT_EQ(service.Login(), AuthStatus::Success);
    ASSERT_EQ(handler.shown.size(), 1u);
    // The scopes are joined by a blank, which the query writes as a plus sign. The provider's own
    // parameter comes last because the hook runs after the standard ones are in place.
    EXPECT_EQ(handler.shown[0],
              Wide(server.Url("/oauth20_authorize.srf")) +
                  L"?client_id=client-1&scope=wl.signin+wl.offline_access&response_type=code&"
                  L"redirect_uri=https%3A%2F%2Flogin.example.net%2Foauth20_desktop.srf&locale=de");
    EXPECT_EQ(handler.size, std::make_pair(520, 770));
    EXPECT_EQ(Wide(service.GetAccessToken()), L"access-1");
    EXPECT_EQ(handler.stored, (std::vector<std::wstring>{L"refresh-2"}));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Index 2 is the code exchange, after the refresh and the authorization page. The code is the
    // one from the redirect's query.
    EXPECT_EQ(requests[2].body,
              "grant_type=authorization_code&code=code-9&client_id=client-1&client_secret=made+up+"
              "secret&redirect_uri=https%3A%2F%2Flogin.example.net%2Foauth20_desktop.srf");
}

TEST_F(OAuth2Test, AddressesReachedBySignIn) {
    struct Case {
        AuthStatus::Result before;
        std::wstring uri;
        AuthStatus::Result after;
        std::wstring error;
    };
    const std::wstring r = kRedirect;
    // The first two addresses don't start with the redirect address, the second merely by the case
    // of its host. An empty description gives way to the error code, an empty code counts as none,
    // and Code is not code. The last row has a usable code, but a status that is already Cancel is
    // left as it came.
    const Case cases[] = {
        {AuthStatus::Success, L"https://login.example.net/consent", AuthStatus::Ignore, L""},
        {AuthStatus::Success, L"https://LOGIN.example.net/oauth20_desktop.srf?code=x",
         AuthStatus::Ignore, L""},
        {AuthStatus::Success, r + L"?error=access_denied", AuthStatus::Error, L"access_denied"},
        {AuthStatus::Success, r + L"?error=access_denied&error_description=The+user+said+no",
         AuthStatus::Error, L"The user said no"},
        {AuthStatus::Success, r + L"?error_description=&error=x&code=", AuthStatus::Error, L"x"},
        {AuthStatus::Success, r + L"?Code=abc", AuthStatus::Error, L""},
        {AuthStatus::Cancel, r + L"?code=abc", AuthStatus::Cancel, L""},
    };
    Server server({});
    Service service(&handler, MakeSettings(server));
    for (const Case& c : cases) {
        AuthStatus status;
        status.result = c.before;
        status.navigateUri = c.uri.c_str();
        service.OnAuthCompleted(status);
        EXPECT_EQ(status.result, c.after) << c.uri;
        EXPECT_EQ(Wide(status.errorMessage), c.error) << c.uri;
    }
    // None of the rows gets as far as the token endpoint, which is why an empty script is enough.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(service.GetAccessToken().IsEmpty());
}

TEST_F(OAuth2Test, ScriptedWindowOutcomes) {
    struct Case {
        ScriptedAuthHandler::Mode mode;
        std::vector<Server::Reply> script;
        AuthStatus::Result result;
        std::wstring error;
    };
    // The windows start without a refresh token, so Refresh gives up without a call and the first
    // scripted reply goes to the authorization page. A second reply, where there is one, answers
    // the code exchange. A reply with a refresh token but no access token is refused like one that
    // is no object.
    const Case cases[] = {
        {ScriptedAuthHandler::Mode::CancelAtOnce, {}, AuthStatus::Cancel, L""},
        {ScriptedAuthHandler::Mode::AnswerSeven, {}, static_cast<AuthStatus::Result>(7), L""},
        {ScriptedAuthHandler::Mode::Browse,
         {RedirectTo(std::wstring(kRedirect) + L"?error=access_denied")},
         AuthStatus::Error,
         L"access_denied"},
        {ScriptedAuthHandler::Mode::Browse,
         {RedirectTo(L"https://LOGIN.example.net/oauth20_desktop.srf?code=c")},
         AuthStatus::Ignore,
         L""},
        {ScriptedAuthHandler::Mode::Browse,
         {RedirectTo(std::wstring(kRedirect) + L"?code=c"), Json("[1,2]")},
         AuthStatus::Error,
         L"Invalid JSON data"},
        {ScriptedAuthHandler::Mode::LateRedirect,
         {RedirectTo(std::wstring(kRedirect) + L"?code=c"), Json(kTokens)},
         AuthStatus::Success,
         L""},
        {ScriptedAuthHandler::Mode::Browse,
         {RedirectTo(std::wstring(kRedirect) + L"?code=c"), Json(R"({"refresh_token":"r"})")},
         AuthStatus::Error,
         L"Invalid JSON data"},
        {ScriptedAuthHandler::Mode::Browse,
         {RedirectTo(std::wstring(kRedirect) + L"?code=c"), Json("", 400, "Bad Request")},
         AuthStatus::Error,
         L"Bad Request"},
    };
    for (const Case& c : cases) {
        Server server(c.script);
        // A window for each row, so that shown, stored and reached start empty; the fixture's
        // handler would carry them over.
        ScriptedAuthHandler window;
        window.mode = c.mode;
        Service service(&window, MakeSettings(server));
        EXPECT_EQ(service.Login(), c.result);
        EXPECT_EQ(window.shown.size(), 1u);
        const bool browsed = c.mode == ScriptedAuthHandler::Mode::Browse ||
                             c.mode == ScriptedAuthHandler::Mode::LateRedirect;
        // The modes that answer at once never call back, so they have no reached address and their
        // error column is not compared.
        EXPECT_EQ(window.reached.empty(), !browsed);
        if (!window.reached.empty()) {
            EXPECT_EQ(window.reached.back().error, c.error);
        }
        if (c.mode == ScriptedAuthHandler::Mode::LateRedirect) {
            // Two entries show that the consent page was ignored and the same completion then took
            // the redirect.
            ASSERT_EQ(window.reached.size(), 2u);
            EXPECT_EQ(window.reached[0].result, AuthStatus::Ignore);
            EXPECT_EQ(Wide(service.GetAccessToken()), L"access-1");
            EXPECT_EQ(window.stored, (std::vector<std::wstring>{L"refresh-2"}));
        } else {
            EXPECT_TRUE(service.GetAccessToken().IsEmpty());
            // A failed sign-in must not touch the kept refresh token, not even with an empty text.
            EXPECT_TRUE(window.stored.empty());
        }
    }
}

TEST_F(OAuth2Test, TokensExpireAMinuteEarly) {
    // The replies answer the first refresh, the call to /me and the second refresh. The requests
    // made in between are not sent, so they take no reply.
    Server server({Json(kTokens), Json("{}"), Json(R"({"access_token":"access-3"})")});
    handler.refreshToken = L"refresh-1";
    Service service(&handler, MakeSettings(server));

    auto request = service.CreateAuthorizedRequest(L"GET", Wide(server.Url("/me")).c_str());
    ASSERT_NE(request, nullptr);
    const int64_t issued = clock.seconds;
    EXPECT_EQ(server.Requests().size(), 1u);  // the refresh
    // The expiry is issued + 3540, so this is the last valid second.
    clock.seconds = issued + 3539;
    ASSERT_NE(service.CreateAuthorizedRequest(L"GET", Wide(server.Url("/me")).c_str()), nullptr);
    EXPECT_EQ(server.Requests().size(), 1u);  // still valid: no token call

    // Exactly one Authorization header goes out.
    WexoWeb::Http::Response me = request->Send();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    int authorizations = 0;
    for (const auto& [name, value] : requests[1].headers)
        if (name == "Authorization") {
            ++authorizations;
            EXPECT_EQ(value, "Bearer access-1");
        }
    EXPECT_EQ(authorizations, 1);

    // The upper bound is exclusive: at the expiry itself the token is over, and the next request
    // refreshes. That refresh is the third call the server sees.
    clock.seconds = issued + 3540;
    EXPECT_FALSE(service.IsTokenValid());
    ASSERT_NE(service.CreateAuthorizedRequest(nullptr, Wide(server.Url("/me")).c_str()), nullptr);
    EXPECT_EQ(server.Requests().size(), 3u);
    // This reply has neither a lifetime nor a refresh token. The request is still made with
    // access-3, although the token already counts as expired.
    EXPECT_EQ(Wide(service.GetAccessToken()), L"access-3");
    // Without expires_in the token is over at once; the handler keeps its refresh token.
    EXPECT_EQ(service.GetExpiry(), clock.seconds - 60);
    EXPECT_FALSE(service.IsTokenValid());
    EXPECT_EQ(Wide(handler.refreshToken), L"refresh-2");
}

TEST_F(OAuth2Test, FailedRefreshKeepsTheOldToken) {
    // No object, an empty token, a token that is no text, and a body that is no JSON. Each comes
    // with status 200, so it is the content that fails; the 500 added below covers the status.
    const std::vector<std::string> replies = {"[1]", R"({"access_token":""})",
                                              R"({"access_token":5})", "not json"};
    Server::Reply good = Json(kTokens);
    std::vector<Server::Reply> script = {good};
    for (const std::string& body : replies) script.push_back(Json(body));
    script.push_back(Json("{}", 500, "Oops"));
    Server server(script);
    Service service(&handler, MakeSettings(server));
    // Null and empty input return before a call is made, so they use up none of the scripted
    // replies.
    EXPECT_EQ(service.Refresh(L""), 1);
    EXPECT_EQ(service.Refresh(nullptr), 1);
    ASSERT_EQ(service.Refresh(L"r"), 0);
    const int64_t expiry = service.GetExpiry();
    // With the clock moved on, a failed refresh that stored its times anyway would show as a
    // changed expiry.
    clock.seconds += 10;
    // The bound is inclusive because the script holds one more failure than replies does: four
    // bodies and then the 500.
    for (std::size_t i = 0; i <= replies.size(); ++i) {
        EXPECT_EQ(service.Refresh(L"r"), 1) << i;
        EXPECT_EQ(Wide(service.GetAccessToken()), L"access-1");
        EXPECT_EQ(service.GetExpiry(), expiry);
        EXPECT_EQ(Wide(handler.refreshToken), L"refresh-2");
    }
}

TEST_F(OAuth2Test, ServerNumbersSaturate) {
    struct Case {
        const char* expiresIn;
        int32_t seconds;
    };
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    // Fractions are cut off, and numbers beyond the range stop at its ends, even 1e999, which is
    // too large for a double. A number in quotes is text and counts as 0. The last one still fits,
    // 48 above the smallest int32_t.
    const Case cases[] = {{"3600.9", 3600},
                          {"1e30", max},
                          {"1e999", max},
                          {"-1e30", min},
                          {"0e999", 0},
                          {"\"3600\"", 0},
                          {"-2147483600", -2147483600}};
    for (const Case& c : cases) {
        Any reply;
        const std::string text =
            std::string(R"({"access_token":"a","expires_in":)") + c.expiresIn + "}";
        const std::wstring wide(text.begin(), text.end());
        int position = 0;
        ASSERT_TRUE(Json::Parse(wide.c_str(), position, reply)) << text;
        WexoCloud::OAuth2::TokenInfo token;
        ASSERT_TRUE(Service::ParseTokenReply(token, &reply));
        EXPECT_EQ(token.expiresIn, c.seconds) << c.expiresIn;
    }
    // expires_in - 60 saturates too.
    Server server({Json(R"({"access_token":"a","expires_in":-2147483600})")});
    Service service(&handler, MakeSettings(server));
    ASSERT_EQ(service.Refresh(L"r"), 0);
    // Less 60, the lifetime would be -2147483660, which int32_t can't hold, so it stops at the
    // smallest value. The 64-bit sum with the clock is then negative and still exact.
    EXPECT_EQ(service.GetExpiry(), clock.seconds + min);
}

TEST_F(OAuth2Test, SignOutThenTheNextRequestSignsInAgain) {
    Server server({Json(kTokens)});
    handler.refreshToken = L"refresh-1";
    Service service(&handler, MakeSettings(server));
    ASSERT_EQ(service.Login(), AuthStatus::Success);
    // The base RevokeToken answers 0 without a call, so the one scripted reply is enough for the
    // whole test.
    EXPECT_TRUE(service.SignOut());
    EXPECT_TRUE(service.GetAccessToken().IsEmpty());
    EXPECT_TRUE(handler.refreshToken.IsEmpty());
    EXPECT_EQ(service.GetIssued(), 0);
    EXPECT_EQ(service.GetExpiry(), 0);
    handler.mode = ScriptedAuthHandler::Mode::CancelAtOnce;
    // The address is never contacted: the cleared refresh token leads to the window, which
    // cancels, and no request is made. One shown window also proves that the first sign-in was
    // silent.
    EXPECT_EQ(service.CreateAuthorizedRequest(L"GET", L"http://127.0.0.1:1/x"), nullptr);
    EXPECT_EQ(handler.shown.size(), 1u);
}

TEST_F(OAuth2Test, SendJsonRequestHandsOutTheReply) {
    Server server({Json(kTokens), Json(R"({"id":"me"})"),
                   Json(R"({"error":{"message":"No such item."}})", 404, "Not Found")});
    handler.refreshToken = L"refresh-1";
    Service service(&handler, MakeSettings(server));
    Json::Object body;
    body.Insert(L"name", std::make_unique<WexoUtils::Any>(String(L"New folder")));
    const WexoUtils::Any bodyValue(std::move(body));
    String error;
    auto reply = service.SendJsonRequest(L"POST", Wide(server.Url("/folder")).c_str(), &bodyValue,
                                         &error, WexoWeb::Http::ErrorReader());
    ASSERT_NE(reply, nullptr) << Wide(error);
    EXPECT_EQ(Wide(Json::GetString(reply->Get<Json::Object>(), L"id", L"")), L"me");
    // Index 0 is the token refresh, so the JSON call comes second.
    EXPECT_EQ(server.Requests()[1].body, R"({"name":"New folder"})");

    // The reader takes the provider's message out of the error reply. It uses the result of Find
    // without a null test, so it suits replies that have an error object, like the scripted 404.
    const WexoWeb::Http::ErrorReader reader(nullptr, [](void*, const WexoUtils::Any& json) {
        const auto* error = json.Get<Json::Object>().Find(L"error");
        return Json::GetString(error->Get<Json::Object>(), L"message", L"");
    });
    // The token is still valid, so this call goes straight to the third reply. It runs with
    // neither verb nor body and reuses error, which the success before must not have left with a
    // misleading text.
    EXPECT_EQ(
        service.SendJsonRequest(nullptr, Wide(server.Url("/x")).c_str(), nullptr, &error, reader),
        nullptr);
    EXPECT_EQ(Wide(error), L"No such item.");
}

// The whole sign-in against the fake service, which checks what the client sends.
TEST_F(OAuth2Test, AgainstTheFakeSignInService) {
    struct Case {
        std::string secret;
        std::string error, description;
        AuthStatus::Result result;
        std::wstring message;
        int tokenForms;
    };
    // The wrong secret gets through the authorization page and fails at the code exchange, and the
    // service lists no token form for it. The two denied rows end at the redirect, before a token
    // call is made.
    const Case cases[] = {
        {"made up secret", "", "", AuthStatus::Success, L"", 1},
        {"wrong secret", "", "", AuthStatus::Error, L"Unauthorized", 0},
        {"made up secret", "access_denied", "", AuthStatus::Error, L"access_denied", 0},
        {"made up secret", "access_denied", "The user said no", AuthStatus::Error,
         L"The user said no", 0},
    };
    for (const Case& c : cases) {
        WexoTest::FakeSignInService::Config config;
        config.error = c.error;
        config.errorDescription = c.description;
        WexoTest::FakeSignInService service(config);
        Settings settings;
        settings.authorizeUrl = Wide(service.AuthorizeUrl()).c_str();
        settings.tokenUrl = Wide(service.TokenUrl()).c_str();
        settings.redirectUri = Wide(config.redirectUri).c_str();
        settings.clientId = L"client-1";
        settings.clientSecret = Wide(c.secret).c_str();
        settings.scopes = {L"wl.signin"};
        ScriptedAuthHandler window;
        Service client(&window, settings);
        EXPECT_EQ(client.Login(), c.result) << c.secret << c.error;
        // The fake service redirects at once, so the window reports a single address whether the
        // sign-in succeeds or fails.
        ASSERT_EQ(window.reached.size(), 1u);
        EXPECT_EQ(window.reached[0].error, c.message);
        EXPECT_EQ(service.AuthorizeRequests(), 1);
        const auto forms = service.TokenForms();
        ASSERT_EQ(forms.size(), static_cast<std::size_t>(c.tokenForms));
        if (c.result == AuthStatus::Success) {
            EXPECT_EQ(forms[0].at("grant_type"), "authorization_code");
            EXPECT_EQ(forms[0].at("code"), "code-1");
            EXPECT_EQ(Wide(client.GetAccessToken()), L"access-1");
            // The first sign-in stores the refresh token from the code reply; the window had none
            // before.
            EXPECT_EQ(window.stored, (std::vector<std::wstring>{L"refresh-1"}));
            EXPECT_EQ(service.RefusedRequests(), 0);
        } else {
            EXPECT_TRUE(client.GetAccessToken().IsEmpty());
        }
    }
}

}  // namespace
