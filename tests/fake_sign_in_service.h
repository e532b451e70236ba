// The sign-in half of a fake cloud service on the loopback server. GET /oauth20_authorize.srf
// checks its query and sends the browser on to the redirect address with a code or an error;
// POST /oauth20_token.srf checks the form's client id, secret and redirect address and answers
// the next scripted token reply. All credentials are made up.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/http_server.h"

namespace WexoTest {

class FakeSignInService {
public:
    using Form = std::map<std::string, std::string>;

    struct Config {
        std::string clientId = "client-1";
        std::string clientSecret = "made up secret";
        std::string redirectUri = "https://login.example.net/oauth20_desktop.srf";
        // What the authorization page answers: a code, or an error with its description.
        std::string code = "code-1";
        std::string error;
        std::string errorDescription;
        // Token reply bodies (JSON) in turn; the last one repeats.
        std::vector<std::string> tokenReplies = {
            R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":3600})"};
    };

    explicit FakeSignInService(Config config);

    std::string AuthorizeUrl() const { return server_.Url("/oauth20_authorize.srf"); }
    std::string TokenUrl() const { return server_.Url("/oauth20_token.srf"); }
    int AuthorizeRequests();
    // The forms of the token requests that passed the checks, in order.
    std::vector<Form> TokenForms();
    int RefusedRequests();

    // "a=b&c=d" with %XX and '+' decoded.
    static Form ParseForm(const std::string& text);

private:
    HttpTestServer::Reply Answer(const HttpTestServer::Request& request);

    Config config_;
    std::mutex lock_;
    int authorize_ = 0;
    int refused_ = 0;
    std::vector<Form> forms_;
    HttpTestServer server_;
};

}  // namespace WexoTest
