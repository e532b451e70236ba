// Requests over the libcurl table against the loopback test server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cloud/http/request.h"
#include "cloud/json/json.h"
#include "foundation/streams/mem_stream.h"
#include "tests/http_server.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Wide;
using Server = WexoTest::HttpTestServer;
using WexoUtils::Any;
using WexoWeb::Http::ErrorReader;
using WexoWeb::Http::Request;
using WexoWeb::Http::Response;
using WexoWeb::Http::String;
namespace WinINet = WexoWeb::Http::WinINet;

// Built from the iterators, so zero bytes in a body are kept.
std::string Bytes(const std::vector<uint8_t>& body) {
    return std::string(body.begin(), body.end());
}

// Leaves the status, the framing and the delays at the server's defaults; tests change the fields
// they need on the returned reply.
Server::Reply Ok(std::string body, Server::Headers headers = {}) {
    Server::Reply reply;
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

class HttpLoopbackTest : public ::testing::Test {
protected:
    // The proxy settings of the environment stand for the system's; none here.
    void SetUp() override {
        // libcurl reads these variables by itself, and a proxy found there would take the loopback
        // requests elsewhere. The change holds for the whole process and isn't undone after the
        // test.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            ::unsetenv(name);
    }
};

TEST_F(HttpLoopbackTest, EveryVerbWithItsHeadersAndBody) {
    struct Case {
        const wchar_t* verb;
        std::string body;
        bool hasBody;
    };
    // hasBody is kept apart from the text because a POST with an empty body must still announce
    // Content-Length 0. The bytes \x01 and \xff show that a body isn't treated as text.
    const Case cases[] = {
        {L"GET", "", false},    {L"POST", "posted \x01\xff bytes", true},
        {L"PUT", "put", true},  {L"PATCH", "{\"a\":1}", true},
        {L"DELETE", "", false}, {L"COPY", "", false},
        {L"MOVE", "", false},   {L"HEAD", "", false},
        {L"POST", "", true},    {L"PROPFIND", "<x/>", true},
    };
    for (const Case& c : cases) {
        // Each case gets its own server with a single reply, so the count of one request below
        // also rules out silent repeats.
        Server server({Ok("done")});
        Request request(server.WideUrl(L"/v?x=1").c_str(), c.verb);
        request.SetHeader(L"X-Test", L"one two");
        if (c.hasBody)
            request.SetBody(WexoUtils::MemStream::CreateFromCopy(c.body.data(), c.body.size()));
        Response response = request.Send();
        ASSERT_TRUE(response.IsSuccess()) << Wide(response.GetErrorText());
        // Narrowing character by character is enough here, as verbs are plain ASCII.
        const std::string verb(c.verb, c.verb + std::wcslen(c.verb));
        // A reply to HEAD never carries a body, even though the script holds "done".
        EXPECT_EQ(Bytes(response.GetBody()), verb == "HEAD" ? "" : "done") << verb;

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << verb;
        // Refers into the local list above, which has to stay alive for the checks that follow.
        const Server::Request& seen = requests[0];
        EXPECT_EQ(seen.method, verb);
        EXPECT_EQ(seen.target, "/v?x=1");
        EXPECT_EQ(seen.version, "HTTP/1.1");
        EXPECT_EQ(seen.body, c.body) << verb;
        // Find answers null for a missing header, so each dereference is guarded by an assertion
        // that ends the test.
        ASSERT_NE(seen.Find("User-Agent"), nullptr);
        EXPECT_EQ(*seen.Find("User-Agent"), "Inkvale 2022");
        ASSERT_NE(seen.Find("Accept"), nullptr);
        EXPECT_EQ(*seen.Find("Accept"), "*/*");
        ASSERT_NE(seen.Find("X-Test"), nullptr);
        EXPECT_EQ(*seen.Find("X-Test"), "one two");
        // libcurl can add an Expect header to uploads and a form Content-Type to a POST on its
        // own. Neither may reach the server when the caller didn't ask for it.
        EXPECT_EQ(seen.Find("Expect"), nullptr) << verb;
        EXPECT_EQ(seen.Find("Content-Type"), nullptr) << verb;
        // The size of the body is known before sending, so it goes out with a Content-Length and
        // not in chunks.
        EXPECT_FALSE(seen.chunked);
        if (c.hasBody) {
            ASSERT_NE(seen.Find("Content-Length"), nullptr) << verb;
            EXPECT_EQ(*seen.Find("Content-Length"), std::to_string(c.body.size()));
        }
    }
}

TEST_F(HttpLoopbackTest, StatusReasonAcceptAndReplyHeaders) {
    Server::Reply reply = Ok("{}", {{"Content-Type", "application/json"}, {"X-Reply", "a: b"}});
    // An unusual status with an unusual reason: the text can only come from the reply itself, not
    // from a list of standard phrases.
    reply.status = 299;
    reply.reason = "Fine Indeed";
    Server server({reply});
    Request request(server.WideUrl(L"/s").c_str(), nullptr);
    // The list is split at the commas, the blank piece is dropped, and the rest is joined again
    // with ", ", which gives the value checked at the end.
    request.SetHeader(L"Accept", L"text/html, ,application/json");
    request.SetContentType(L"text/plain");
    Response response = request.Send();
    ASSERT_TRUE(response.IsSuccess());
    EXPECT_EQ(response.GetConnection()->GetStatusCode(), 299);
    EXPECT_EQ(Wide(response.GetStatusText()), L"Fine Indeed");
    // Set as X-Reply and looked up in lower case: header names are found without regard to case.
    // The value keeps its own colon.
    ASSERT_NE(response.FindHeader(L"x-reply"), nullptr);
    EXPECT_EQ(Wide(*response.FindHeader(L"x-reply")), L"a: b");
    Any json;
    EXPECT_TRUE(WexoWeb::Http::ReadJsonResponse(response, json, nullptr, ErrorReader()));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(*requests[0].Find("Accept"), "text/html, application/json");
    EXPECT_EQ(*requests[0].Find("Content-Type"), "text/plain");
}

TEST_F(HttpLoopbackTest, RedirectsFollowedUnlessTurnedOff) {
    for (bool follow : {true, false}) {
        Server::Reply moved = Ok("moved", {{"Location", "/final"}});
        moved.status = 302;
        moved.reason = "Found";
        // The second reply is used only when the redirect is followed; otherwise the count of
        // requests stays at one.
        Server server({moved, Ok("final")});
        Request request(server.WideUrl(L"/start").c_str(), nullptr);
        // Has to be set before Send, because the choice goes into the flags with which the request
        // is opened.
        request.GetConnection()->SetAllowRedirect(follow);
        Response response = request.Send();
        // With following turned off by the caller, the 302 counts as a success and its own body
        // "moved" is readable. A redirect that is left alone while following is on is judged
        // differently in RedirectsCarryTheRequestWholeOrAreNotTaken.
        ASSERT_TRUE(response.IsSuccess());
        EXPECT_EQ(response.GetConnection()->GetStatusCode(), follow ? 200 : 302);
        EXPECT_EQ(Bytes(response.GetBody()), follow ? "final" : "moved");
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), follow ? 2u : 1u);
        if (follow) {
            EXPECT_EQ(requests[1].target, "/final");
        }
    }
}

TEST_F(HttpLoopbackTest, ChunkedAndCloseDelimitedReplies) {
    std::string big(70'000, 'c');
    // The pattern repeats every 251 bytes, which doesn't divide a buffer size that is a power of
    // two, so a block lost, repeated or swapped would change the result.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    // Neither framing announces a length: the end is the last chunk in one case and the closing of
    // the connection in the other.
    for (auto framing : {Server::Framing::Chunked, Server::Framing::Close}) {
        Server::Reply reply = Ok(big);
        reply.framing = framing;
        Server server({reply});
        Request request(server.WideUrl(L"/c").c_str(), nullptr);
        Response response = request.Send();
        ASSERT_TRUE(response.IsSuccess());
        EXPECT_FALSE(response.HasContentLength());
        EXPECT_EQ(Bytes(response.GetBody()), big);
        // A connection closed by the server is the regular end here, not a failure, so the state
        // stays 1.
        EXPECT_EQ(response.GetConnection()->GetState(), 1u);
    }
}

TEST_F(HttpLoopbackTest, StallsMeetTheTimeout) {
    struct Case {
        int beforeHeaders, beforeBody;
        bool sent;
    };
    // Generous margins: the test machine may be loaded.
    for (const Case& c : {Case{0, 6000, true}, Case{6000, 0, false}}) {
        Server::Reply reply = Ok("late");
        // The place of the stall decides who meets the limit. A stall before the headers fails
        // Send itself; one before the body lets Send succeed, and the time-out comes when the body
        // is read.
        reply.stallBeforeHeadersMs = c.beforeHeaders;
        reply.stallBeforeBodyMs = c.beforeBody;
        Server server({reply});
        Request request(server.WideUrl(L"/slow").c_str(), nullptr);
        request.GetConnection()->SetTimeout(10'000'000);  // 1 s
        Response response = request.Send();
        // Must be checked before GetBody, which reads the stalled body and so turns state 1 into
        // 2.
        EXPECT_EQ(request.GetConnection()->GetState(), c.sent ? 1u : 2u);
        EXPECT_TRUE(response.GetBody().empty());
        EXPECT_EQ(request.GetConnection()->GetState(), 2u);
        EXPECT_EQ(Wide(response.GetErrorText()), L"The operation timed out");
    }
}

TEST_F(HttpLoopbackTest, ARefusedPortFailsWithAText) {
    // Finds a free port: binding with port 0 lets the system choose one, getsockname tells which,
    // and closing the socket leaves it without a listener.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);  // nobody listens on that port now
    // The port is stored in network byte order and must be converted before it is printed.
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(ntohs(address.sin_port)) + L"/";
    Request request(url.c_str(), nullptr);
    Response response = request.Send();
    EXPECT_EQ(request.GetConnection()->GetState(), 2u);
    EXPECT_EQ(Wide(response.GetErrorText()),
              L"A connection with the server could not be established");
}

TEST_F(HttpLoopbackTest, RequestTargetsAsTheServerSeesThem) {
    struct Case {
        const wchar_t* path;
        const char* target;
    };
    // Characters that may not stand in a target are escaped as UTF-8: U+00E4 becomes %C3%A4, and a
    // space becomes %20 in the path and the query alike. Existing escapes aren't escaped twice,
    // the fragment is not sent, a missing path becomes "/", and dot segments stay as written.
    const Case cases[] = {
        {L"/a b", "/a%20b"},
        {L"/\u00e4\U0001F600", "/%C3%A4%F0%9F%98%80"},
        {L"/100%25", "/100%25"},
        {L"/a%3Fb.txt", "/a%3Fb.txt"},
        {L"/d%23e%2Ff", "/d%23e%2Ff"},
        {L"/x?q=1&r=a b#frag", "/x?q=1&r=a%20b"},
        {L"", "/"},
        {L"?only", "/?only"},
        {L"/a/../b/./c", "/a/../b/./c"},
    };
    // One reply for each case, all from the same server. As the requests run one after another,
    // the one at index i belongs to case i.
    std::vector<Server::Reply> script;
    for (std::size_t i = 0; i < std::size(cases); ++i) script.push_back(Ok("t"));
    Server server(script);
    for (const Case& c : cases) {
        Request request(server.WideUrl(c.path).c_str(), nullptr);
        Response response = request.Send();
        EXPECT_TRUE(response.IsSuccess()) << c.target << " " << Wide(response.GetErrorText());
    }
    const auto requests = server.Requests();
    // Ends the test on a different count, because the loop below uses the index for both lists.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].target, cases[i].target);
}

TEST_F(HttpLoopbackTest, LargeBodiesUpAndDownByteExact) {
    // The seed is fixed, so a failure comes back with the same bytes in the next run.
    std::mt19937 random(31);
    std::string up(3 << 20, '\0'), down(3 << 20, '\0');
    for (char& c : up) c = static_cast<char>(random());
    for (char& c : down) c = static_cast<char>(random());
    Server server({Ok(down)});
    Request request(server.WideUrl(L"/big").c_str(), L"PUT");
    request.SetBody(WexoUtils::MemStream::CreateFromCopy(up.data(), up.size()));
    Response response = request.Send();
    ASSERT_TRUE(response.IsSuccess());
    EXPECT_EQ(response.GetContentLength(), static_cast<int64_t>(down.size()));
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print 3 MB of random bytes twice.
    EXPECT_TRUE(Bytes(response.GetBody()) == down);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].body == up);
}

TEST_F(HttpLoopbackTest, BrokenRepliesFailWithAText) {
    Server::Reply cut = Ok("[1,2,3,44]", {{"Content-Type", "application/json"}});
    // The body has 10 bytes and is cut at 6, so less arrives than its Content-Length promised.
    cut.cutAfter = 6;
    // "zz" is no hexadecimal chunk size. The text after it would be valid JSON, so a reader that
    // ignored the framing error would wrongly succeed.
    Server::Reply badChunk = Ok("[1]", {{"Content-Type", "application/json"}});
    badChunk.raw =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
        "zz\r\n[1]\r\n0\r\n\r\n";
    // Without a status line, the bytes must not be passed on as a body.
    Server::Reply noStatus;
    noStatus.raw = "garbage\r\n\r\n";
    // A status has three digits; 2000 must not be read as 200 with something left over.
    Server::Reply badStatus;
    badStatus.raw = "HTTP/1.1 2000 OK\r\n\r\n";
    // The length is no number, and the reply must fail instead of being read until the connection
    // closes.
    Server::Reply badHeader;
    badHeader.raw = "HTTP/1.1 200 OK\r\nContent-Length: x1\r\nContent-Type: text/plain\r\n\r\n[1]";
    Server::Reply reset;
    reset.reset = true;
    const std::vector<Server::Reply> replies = {cut,       badChunk,  noStatus,
                                                badStatus, badHeader, reset};
    for (const Server::Reply& reply : replies) {
        Server server({reply});
        Request request(server.WideUrl(L"/broken").c_str(), nullptr);
        Response response = request.Send();
        Any json;
        String text;
        // Some of these replies fail in Send and others only when the body is read. Reading JSON
        // covers both: it must answer false, fill in a text and leave the connection in state 2.
        EXPECT_FALSE(WexoWeb::Http::ReadJsonResponse(response, json, &text, ErrorReader()))
            << reply.raw;
        EXPECT_FALSE(text.IsEmpty()) << reply.raw;
        EXPECT_EQ(request.GetConnection()->GetState(), 2u) << reply.raw;
    }
}

// The built-in table, with the test server's certificate trusted for every new session.
class TrustingTable final : public WinINet::IPlatformAPI {
public:
    // The members are initialized in the order of their declaration, so the path is ready before
    // exchange makes this table visible. The same exchange gives back the table that was set
    // before.
    explicit TrustingTable(std::string caFile)
        : caFile_(caFile.begin(), caFile.end()),
          previous_(WinINet::g_pPlatformAPIOverride.exchange(this)) {}
    // Puts the earlier table back, so several of these must end in the reverse order of their
    // creation. Handles made through this one stay usable, as they belong to the built-in table.
    ~TrustingTable() { WinINet::g_pPlatformAPIOverride.store(previous_); }

    HINTERNET InternetOpenW(const wchar_t* a, DWORD t, const wchar_t* p, const wchar_t* b,
                            DWORD f) override {
        HINTERNET handle = Base().InternetOpenW(a, t, p, b, f);
        // The certificate is set on the new session before the caller can connect with it. A
        // failed open is passed on as null, without a further call.
        if (handle)
            Base().InternetSetOptionW(handle, INTERNET_OPTION_CA_CERTIFICATE_FILE, caFile_.data(),
                                      static_cast<DWORD>(caFile_.size()));
        return handle;
    }
    // This and the functions below forward their arguments unchanged; only the opening of a
    // session is different.
    BOOL InternetSetOptionW(HINTERNET h, DWORD o, void* b, DWORD l) override {
        return Base().InternetSetOptionW(h, o, b, l);
    }
    HINTERNET InternetConnectW(HINTERNET i, const wchar_t* s, INTERNET_PORT p, const wchar_t* u,
                               const wchar_t* pw, DWORD sv, DWORD f, DWORD_PTR c) override {
        return Base().InternetConnectW(i, s, p, u, pw, sv, f, c);
    }
    HINTERNET HttpOpenRequestW(HINTERNET c, const wchar_t* v, const wchar_t* o, const wchar_t* ver,
                               const wchar_t* r, const wchar_t** a, DWORD f, DWORD_PTR x) override {
        return Base().HttpOpenRequestW(c, v, o, ver, r, a, f, x);
    }
    BOOL HttpSendRequestW(HINTERNET r, const wchar_t* h, DWORD hl, void* b, DWORD bl) override {
        return Base().HttpSendRequestW(r, h, hl, b, bl);
    }
    DWORD InternetErrorDlg(HWND w, HINTERNET r, DWORD e, DWORD f, void** d) override {
        return Base().InternetErrorDlg(w, r, e, f, d);
    }
    BOOL HttpQueryInfoW(HINTERNET r, DWORD l, void* b, DWORD* bl, DWORD* i) override {
        return Base().HttpQueryInfoW(r, l, b, bl, i);
    }
    BOOL InternetReadFile(HINTERNET r, void* b, DWORD n, DWORD* got) override {
        return Base().InternetReadFile(r, b, n, got);
    }
    BOOL InternetCloseHandle(HINTERNET h) override { return Base().InternetCloseHandle(h); }
    BOOL InternetGetLastResponseInfoW(DWORD* e, wchar_t* b, DWORD* l) override {
        return Base().InternetGetLastResponseInfoW(e, b, l);
    }
    BOOL InternetQueryOptionW(HINTERNET h, DWORD o, void* b, DWORD* l) override {
        return Base().InternetQueryOptionW(h, o, b, l);
    }

private:
    // Goes straight to the built-in table. Calling through the global pointer would come back to
    // this object and never end.
    static WinINet::IPlatformAPI& Base() { return WinINet::Win32PlatformAPI::Instance(); }
    std::wstring caFile_;
    // Null when no table was set before; storing null again returns the library to its built-in
    // table.
    WinINet::IPlatformAPI* previous_;
};

TEST_F(HttpLoopbackTest, TlsNeedsTheServersCertificateTrusted) {
    // The second reply is there to be refused: were the certificate accepted without trust, the
    // server would have an answer ready and the checks below would fail.
    Server server({Ok("secret"), Ok("never")}, {.tls = true});
    {
        // Must exist before the request is sent, since the certificate is added when the session
        // is opened. At the end of the block the trust is gone again.
        TrustingTable trusting(server.CertificateFile());
        Request request(server.WideUrl(L"/tls").c_str(), nullptr);
        Response response = request.Send();
        ASSERT_TRUE(response.IsSuccess()) << Wide(response.GetErrorText());
        EXPECT_EQ(Bytes(response.GetBody()), "secret");
    }
    Request untrusted(server.WideUrl(L"/tls").c_str(), nullptr);
    Response response = untrusted.Send();
    EXPECT_EQ(untrusted.GetConnection()->GetState(), 2u);
    EXPECT_EQ(Wide(response.GetErrorText()), L"The certificate authority is invalid or incorrect");
    // Only the trusted request was recorded. The other one failed in the TLS handshake, before any
    // HTTP was sent.
    EXPECT_EQ(server.Requests().size(), 1u);
}

Server::Reply Redirect(int status, std::string location) {
    Server::Reply reply = Ok("elsewhere", {{"Location", std::move(location)}});
    reply.status = status;
    reply.reason = "Redirected";
    return reply;
}

// Any request that is redirected either reaches the new place whole or is no success.
TEST_F(HttpLoopbackTest, RedirectsCarryTheRequestWholeOrAreNotTaken) {
    struct Case {
        const wchar_t* verb;
        std::size_t bodySize;
        int status;
        bool followed;
    };
    // The rule: 307 and 308 keep verb and body and are followed for each verb listed. 301, 302 and
    // 303 are followed only for GET here, because for PUT, POST or DELETE they could turn the
    // request into a GET and lose its body.
    const Case cases[] = {
        {L"PUT", 5000, 301, false}, {L"PUT", 5000, 302, false}, {L"PUT", 5000, 303, false},
        {L"PUT", 5000, 307, true},  {L"PUT", 5000, 308, true},  {L"POST", 5000, 302, false},
        {L"DELETE", 0, 303, false}, {L"DELETE", 0, 307, true},  {L"GET", 0, 301, true},
        {L"GET", 0, 303, true},     {L"HEAD", 0, 308, true},
    };
    for (const Case& c : cases) {
        const std::string verb(c.verb, c.verb + std::wcslen(c.verb));
        const std::string label = verb + " " + std::to_string(c.status);
        // Answers by target instead of by order, so a request that wrongly goes to /final is still
        // served and shows up in the count. Two requests are the limit.
        Server server(
            [&](const Server::Request& seen) {
                return seen.target == "/start" ? Redirect(c.status, "/final") : Ok("stored");
            },
            {.maxRequests = 2});
        std::string body(c.bodySize, '\0');
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
        Request request(server.WideUrl(L"/start").c_str(), c.verb);
        if (c.bodySize)
            request.SetBody(WexoUtils::MemStream::CreateFromCopy(body.data(), body.size()));
        Response response = request.Send();
        // A redirect that isn't taken is a complete exchange: the state stays 1, and only
        // IsSuccess tells the caller that nothing was stored.
        ASSERT_EQ(request.GetConnection()->GetState(), 1u) << label;
        EXPECT_EQ(response.IsSuccess(), c.followed) << label;
        const auto requests = server.Requests();
        // Also guards requests[1], which exists only when the redirect was followed.
        ASSERT_EQ(requests.size(), c.followed ? 2u : 1u) << label;
        EXPECT_EQ(requests[0].body, body) << label;
        if (c.followed) {
            EXPECT_EQ(response.GetConnection()->GetStatusCode(), 200) << label;
            EXPECT_EQ(requests[1].method, verb) << label;
            EXPECT_EQ(requests[1].target, "/final") << label;
            // The whole body is sent a second time, so it must still be available after the first
            // send.
            EXPECT_EQ(requests[1].body, body) << label;
        } else {
            // The caller sees where the server sent it.
            EXPECT_EQ(response.GetConnection()->GetStatusCode(), c.status) << label;
            ASSERT_NE(response.FindHeader(L"Location"), nullptr) << label;
            EXPECT_EQ(Wide(*response.FindHeader(L"Location")), L"/final");
            // There is an error text although the connection didn't fail, so the caller can report
            // why the request had no success.
            EXPECT_FALSE(response.GetErrorText().IsEmpty()) << label;
        }
    }
}

TEST_F(HttpLoopbackTest, ARedirectFromHttpsToHttpIsRefused) {
    // 307 would be followed for both verbs, as the test before shows; only the change from https
    // to http makes the difference.
    for (const wchar_t* verb : {L"POST", L"GET"}) {
        // Has a reply ready, so its empty list of requests at the end means that nothing was sent
        // to it, not that it couldn't answer.
        Server plain({Ok("exposed")});
        const std::string target = plain.Url("/token");
        Server secure({Redirect(307, target)}, {.tls = true});
        // Without this trust the first request would already fail on the certificate, and the
        // redirect would never be seen.
        TrustingTable trusting(secure.CertificateFile());
        Request request(secure.WideUrl(L"/token").c_str(), verb);
        const std::string form = "refresh_token=r1&client_secret=s1";
        if (std::wcscmp(verb, L"POST") == 0)
            request.SetBody(WexoUtils::MemStream::CreateFromCopy(form.data(), form.size()));
        Response response = request.Send();
        EXPECT_FALSE(response.IsSuccess());
        // State 2 here, while a redirect that is merely not taken leaves state 1: no status or
        // body is offered after the refusal.
        EXPECT_EQ(request.GetConnection()->GetState(), 2u);
        EXPECT_EQ(
            Wide(response.GetErrorText()),
            L"A redirect from a secure (https) address to one that is not (http) was refused");
        EXPECT_EQ(secure.Requests().size(), 1u);
        EXPECT_TRUE(plain.Requests().empty());
    }
}

TEST_F(HttpLoopbackTest, ShortTimeoutsStillEndAStalledRequest) {
    // Both values are below the 10,000 ticks of one millisecond. Rounded down to 0 they would mean
    // no limit, so they must count as 1 ms.
    for (uint64_t ticks : {uint64_t{1}, uint64_t{9'999}}) {
        Server::Reply stalled = Ok("late");
        // Three times as long as the 20 seconds allowed below, so a request that only ends when
        // the server answers fails the check.
        stalled.stallBeforeHeadersMs = 60'000;
        Server server({stalled});
        Request request(server.WideUrl(L"/stalled").c_str(), nullptr);
        request.GetConnection()->SetTimeout(ticks);
        const auto start = std::chrono::steady_clock::now();
        Response response = request.Send();
        // Only a guard against hanging; the bound itself is far shorter.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << ticks;
        EXPECT_EQ(request.GetConnection()->GetState(), 2u) << ticks;
        EXPECT_EQ(Wide(response.GetErrorText()), L"The operation timed out") << ticks;
    }
}

TEST_F(HttpLoopbackTest, AReplyThatTricklesEnds) {
    Server::Reply trickle = Ok(std::string(60, 't'));
    // 60 bytes with a second between them take about a minute, yet no single pause reaches the 2
    // seconds. A limit on each wait alone would never fire; the request as a whole has to be
    // bounded.
    trickle.trickleMs = 1000;
    Server server({trickle});
    Request request(server.WideUrl(L"/trickle").c_str(), nullptr);
    request.GetConnection()->SetTimeout(20'000'000);  // 2 s, longer than the pause between bytes
    const auto start = std::chrono::steady_clock::now();
    Response response = request.Send();
    // The bytes that did arrive are not handed out, so a caller can't take a part for the whole
    // body.
    EXPECT_TRUE(response.GetBody().empty());
    // Half of the minute that the full reply would need.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(request.GetConnection()->GetState(), 2u);
    EXPECT_EQ(Wide(response.GetErrorText()), L"The operation timed out");
}

TEST_F(HttpLoopbackTest, HeadersWithLineBreaksAreRefusedUnsent) {
    const std::pair<const wchar_t*, const wchar_t*> headers[] = {
        {L"Authorization", L"Bearer tok\r\nX-Injected: yes"},
        {L"X-Value", L"a\rb"},
        {L"X-Value", L"a\nb"},
        {L"X-Name\r\nX-Injected", L"yes"},
    };
    // One server for all cases, those of the second loop included. Its reply is never used, and
    // the empty list of requests at the end covers both loops.
    Server server({Ok("never")});
    for (const auto& [name, value] : headers) {
        Request request(server.WideUrl(L"/h").c_str(), nullptr);
        request.SetHeader(name, value);
        Response response = request.Send();
        // The line break is refused whether it stands in the name or the value, and for a lone CR
        // or LF as well as for the pair.
        EXPECT_EQ(request.GetConnection()->GetState(), 2u) << Wide(value);
        EXPECT_EQ(Wide(response.GetErrorText()),
                  L"A request header is invalid: it holds a line break");
    }

    // The table itself: a lone CR in the block, a line break in the agent or the referrer.
    struct Case {
        const wchar_t* agent;
        const wchar_t* referrer;
        const wchar_t* block;
    };
    const Case cases[] = {
        {L"agent", nullptr, L"X-A: b\rX-Injected: yes\r\n"},
        {L"agent\r\nX-Injected: yes", nullptr, L""},
        {L"agent", L"http://r/\nX-Injected: yes", L""},
    };
    for (const Case& c : cases) {
        // Calls the functions directly, past Request and Connection, so the table's own check is
        // tested and not the one made in Open.
        HINTERNET internet =
            ::InternetOpenW(c.agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        HINTERNET connect =
            ::InternetConnectW(internet, L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port()),
                               nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET open =
            ::HttpOpenRequestW(connect, L"GET", L"/h", L"HTTP/1.1", c.referrer, nullptr, 0, 0);
        // The steps before sending accept a bad agent or referrer; the refusal comes from
        // HttpSendRequestW.
        ASSERT_NE(open, nullptr);
        // A length of -1 means that the block ends at its terminating zero.
        EXPECT_FALSE(::HttpSendRequestW(open, c.block, static_cast<DWORD>(-1), nullptr, 0));
        // Read before the handles are closed, since closing may change the last error.
        EXPECT_EQ(GetLastError(), ERROR_HTTP_INVALID_HEADER);
        // Closes the request first and the session last, the reverse of the order in which they
        // were made.
        for (HINTERNET handle : {open, connect, internet}) ::InternetCloseHandle(handle);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpLoopbackTest, WholeBodyReadsAreBoundedAndStreamsAreNot) {
    // With a Content-Length the size is known in advance; with the other two framings it shows
    // only while reading, so the limit has to hold there too.
    for (auto framing :
         {Server::Framing::ContentLength, Server::Framing::Chunked, Server::Framing::Close}) {
        Server::Reply endless = Ok("", {{"Content-Type", "application/json"}});
        // 1 TiB, which the server generates while sending. Without a limit, reading it whole would
        // exhaust the memory.
        endless.generatedSize = uint64_t{1} << 40;
        endless.framing = framing;
        // Two replies, one for the plain read and one for the JSON read of the inner loop.
        Server server({endless, endless});
        for (bool json : {false, true}) {
            Request request(server.WideUrl(L"/endless").c_str(), nullptr);
            Response response = request.Send();
            // Send succeeds because only the headers have been read; the size matters first when
            // the whole body is asked for.
            ASSERT_TRUE(response.IsSuccess());
            if (json) {
                Any value;
                String text;
                EXPECT_FALSE(
                    WexoWeb::Http::ReadJsonResponse(response, value, &text, ErrorReader()));
                EXPECT_EQ(Wide(text), L"File too large");
            } else {
                EXPECT_TRUE(response.GetBody().empty());
                EXPECT_EQ(Wide(response.GetErrorText()), L"File too large");
            }
            // Going over the limit closes the connection, so the rest of the reply isn't fetched.
            EXPECT_EQ(request.GetConnection()->GetState(), 2u);
        }
    }

    Server::Reply large = Ok("");
    // Just over the limit for whole bodies, so GetBody would refuse this reply and only the stream
    // can deliver it.
    large.generatedSize = WexoWeb::Http::kMaxBodySize + 100'000;
    large.framing = Server::Framing::Chunked;
    Server server({large});
    Request request(server.WideUrl(L"/large").c_str(), nullptr);
    request.GetConnection()->SetTimeout(20'000'000);  // an honest transfer keeps its pace
    Response response = request.Send();
    WexoUtils::Stream stream = response.GetBodyStream();
    ASSERT_TRUE(stream);
    std::vector<char> buffer(1 << 16);
    uint64_t total = 0;
    bool same = true;
    for (;;) {
        // A read may return fewer bytes than asked for; only 0 bytes together with true means the
        // end.
        uint64_t got = 0;
        ASSERT_TRUE(stream.Read(buffer.data(), buffer.size(), got));
        if (got == 0) break;
        // The expected byte depends on its position in the whole reply, hence total + i. One flag
        // collects the result, as a check for each byte would be slow and could print millions of
        // lines.
        for (uint64_t i = 0; i < got; ++i)
            same = same && buffer[i] == Server::PatternByte(total + i);
        total += got;
    }
    EXPECT_EQ(total, large.generatedSize);
    EXPECT_TRUE(same);
    // A stream read to its end leaves the connection in state 1, even past the size at which
    // GetBody fails.
    EXPECT_EQ(request.GetConnection()->GetState(), 1u);
}

}  // namespace
