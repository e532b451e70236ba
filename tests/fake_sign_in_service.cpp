/*
 * Plays both steps of an OAuth sign-in for tests. The loopback server hands each request to
 * Answer, which picks the endpoint by method and path, parses the query or form body with
 * ParseForm, checks it against the configuration and returns a redirect, a token body or an error.
 * Counters and accepted forms are written there and read through the accessors, so both sides take
 * lock_.
 */
#include "tests/fake_sign_in_service.h"

#include <cstdlib>

namespace WexoTest {

namespace {

std::string Decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            // The guard admits an escape at the very end: for "%41", i is 0 and 2 < 3, so 'A'
            // comes out. A shorter tail such as "%4" is kept as it stands.
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Encode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 positive, as isalnum and the index c >> 4 need. A
    // space, 0x20, becomes "%20".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

HttpTestServer::Reply JsonReply(int status, std::string reason, std::string body) {
    HttpTestServer::Reply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    reply.body = std::move(body);
    return reply;
}

}  // namespace

FakeSignInService::Form FakeSignInService::ParseForm(const std::string& text) {
    Form form;
    std::size_t at = 0;
    // For "a=b&c=d" the pieces start at 0 and 4, then at becomes 8, past the size 7, and the loop
    // ends.
    while (at <= text.size()) {
        std::size_t end = text.find('&', at);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(at, end - at);
        const std::size_t equals = pair.find('=');
        // Splitting comes before decoding, so %26 and %3D stay inside a name or value. A name
        // without '=' gets an empty value, and emplace keeps the first of repeated names.
        if (!pair.empty())
            form.emplace(Decode(pair.substr(0, equals)),
                         equals == std::string::npos ? "" : Decode(pair.substr(equals + 1)));
        at = end + 1;
    }
    return form;
}

// server_ is the last member, so the state Answer uses exists before requests can arrive and
// outlives the server on destruction.
FakeSignInService::FakeSignInService(Config config)
    : config_(std::move(config)),
      server_([this](const HttpTestServer::Request& request) { return Answer(request); }, {}) {}

HttpTestServer::Reply FakeSignInService::Answer(const HttpTestServer::Request& request) {
    std::lock_guard lock(lock_);
    const std::size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    if (request.method == "GET" && path == "/oauth20_authorize.srf") {
        ++authorize_;
        const Form query =
            ParseForm(question == std::string::npos ? "" : request.target.substr(question + 1));
        const auto value = [&](const char* name) {
            const auto it = query.find(name);
            return it == query.end() ? std::string() : it->second;
        };
        if (value("client_id") != config_.clientId || value("response_type") != "code" ||
            value("redirect_uri") != config_.redirectUri) {
            ++refused_;
            return JsonReply(400, "Bad Request", R"({"error":"invalid_request"})");
        }
        std::string location = config_.redirectUri + "?";
        if (config_.error.empty()) {
            location += "code=" + Encode(config_.code);
        } else {
            location += "error=" + Encode(config_.error);
            if (!config_.errorDescription.empty())
                location += "&error_description=" + Encode(config_.errorDescription);
        }
        HttpTestServer::Reply reply;
        reply.status = 302;
        reply.reason = "Found";
        reply.headers = {{"Location", location}};
        return reply;
    }
    if (request.method == "POST" && path == "/oauth20_token.srf") {
        const Form form = ParseForm(request.body);
        const auto value = [&](const char* name) {
            const auto it = form.find(name);
            return it == form.end() ? std::string() : it->second;
        };
        if (value("client_id") != config_.clientId ||
            value("client_secret") != config_.clientSecret ||
            value("redirect_uri") != config_.redirectUri) {
            ++refused_;
            return JsonReply(401, "Unauthorized", R"({"error":"invalid_client"})");
        }
        // Counts the forms accepted before this one: with two replies, requests one, two and three
        // take entries 0, 1 and 1. tokenReplies must hold at least one entry.
        const std::size_t turn = std::min(forms_.size(), config_.tokenReplies.size() - 1);
        forms_.push_back(form);
        return JsonReply(200, "OK", config_.tokenReplies[turn]);
    }
    ++refused_;
    return JsonReply(404, "Not Found", "{}");
}

int FakeSignInService::AuthorizeRequests() {
    std::lock_guard lock(lock_);
    return authorize_;
}

std::vector<FakeSignInService::Form> FakeSignInService::TokenForms() {
    std::lock_guard lock(lock_);
    return forms_;
}

int FakeSignInService::RefusedRequests() {
    std::lock_guard lock(lock_);
    return refused_;
}

}  // namespace WexoTest
