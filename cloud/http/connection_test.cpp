/*
 * Drives a connection through open, write, send and read against a recording table of Internet
 * functions, so no network is needed. The recorder takes effect by being alive, since nothing
 * hands it to the connection; each test therefore creates it first and lets the connection go
 * before it. A test scripts a status, a body or failing calls in the recorder, runs the calling
 * order, and then compares the recorded arguments, the call sequence, the state and the error
 * text. The last two tests check when the table is looked up and who must own the transport.
 */
#include "cloud/http/connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/recording_wininet.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::RecordingWinINet;
using WexoTest::Wide;
using WexoWeb::Http::Connection;
using WexoWeb::Http::HeaderList;
using WexoWeb::Http::String;

// The transport has to come from make_shared, because CreateConnection throws on one that no
// shared_ptr owns. The local pointer ends with this function; the connection keeps its own
// reference.
std::shared_ptr<Connection> Make(const wchar_t* url, const wchar_t* verb = L"GET") {
    auto transport = std::make_shared<WexoWeb::Http::Platform::Transport>();
    return transport->CreateConnection(url, verb, L"agent", L"");
}

TEST(HttpConnectionTest, UrlPartsBecomeConnectAndRequestArguments) {
    struct Case {
        const wchar_t* url;
        const wchar_t* host;
        INTERNET_PORT port;
        bool secure;
        const wchar_t* object;
        const wchar_t* user;
    };
    // The scheme is compared whole and without regard to case: "HTTPS" gives port 443 and the
    // secure flag, while "httpsx" falls back to port 80 without it. Security follows the scheme
    // and not the port, as port 444 shows. Escapes and even the fragment stay in the object name,
    // and an empty path becomes "/".
    const Case cases[] = {
        {L"HTTPS://example.net/x", L"example.net", 443, true, L"/x", L"(null)"},
        {L"http://example.net", L"example.net", 80, false, L"/", L"(null)"},
        {L"http://example.net:8080/a?b=1", L"example.net", 8080, false, L"/a?b=1", L"(null)"},
        {L"https://example.net:444/", L"example.net", 444, true, L"/", L"(null)"},
        {L"httpsx://example.net/", L"example.net", 80, false, L"/", L"(null)"},
        // A name holding an escaped '?' or '/' stays one name on the wire.
        {L"http://h/a%3Fb.txt", L"h", 80, false, L"/a%3Fb.txt", L"(null)"},
        {L"http://h/d%2Fe/f%23g?x=%26#frag", L"h", 80, false, L"/d%2Fe/f%23g?x=%26#frag",
         L"(null)"},
        {L"http://u:p@h/x", L"h", 80, false, L"/x", L"u"},
    };
    for (const Case& c : cases) {
        RecordingWinINet api;
        auto connection = Make(c.url);
        ASSERT_TRUE(connection->Open({})) << c.url;
        EXPECT_EQ(api.host, c.host) << c.url;
        EXPECT_EQ(api.port, c.port) << c.url;
        EXPECT_EQ((api.requestFlags & INTERNET_FLAG_SECURE) != 0, c.secure) << c.url;
        EXPECT_EQ(api.object, c.object) << c.url;
        EXPECT_EQ(api.user, c.user) << c.url;
        EXPECT_EQ(api.agent, L"agent");
        EXPECT_EQ(api.verb, L"GET");
        EXPECT_EQ(api.referrer, L"(null)");
        // The secure flag is checked above and masked out here, so one comparison fits both
        // schemes and still catches any extra flag.
        EXPECT_EQ(api.requestFlags & ~INTERNET_FLAG_SECURE,
                  INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION);
    }
}

TEST(HttpConnectionTest, HeadersAcceptAndRedirectFlags) {
    struct Case {
        HeaderList headers;
        std::vector<std::wstring> accept;
        std::wstring block;
    };
    const Case cases[] = {
        {{}, {L"*/*"}, L""},
        {{{L"Accept", L"text/html,,application/json"}}, {L"text/html", L"application/json"}, L""},
        {{{L"accept", L"a/b"}, {L"X-One", L"1"}, {L"ACCEPT", L"c/d"}}, {L"c/d"}, L"X-One: 1\r\n"},
        {{{L"Accept", L",,"}}, {}, L""},
        {{{L"content-length", L"5"}, {L"CONTENT-LENGTH", L"6"}, {L"Content-Lengthx", L"7"}},
         {L"*/*"},
         L"Content-Lengthx: 7\r\n"},
        {{{L"A", L""}, {L"B", L" spaced "}}, {L"*/*"}, L"A: \r\nB:  spaced \r\n"},
    };
    for (const Case& c : cases) {
        RecordingWinINet api;
        auto connection = Make(L"http://h/");
        ASSERT_TRUE(connection->Open(c.headers));
        // The types can be checked before Send because they are an argument of HttpOpenRequestW;
        // the block first reaches the table with HttpSendRequestW.
        EXPECT_EQ(api.accept, c.accept);
        ASSERT_TRUE(connection->Send());
        EXPECT_EQ(api.headers, c.block);
    }

    RecordingWinINet api;
    auto connection = Make(L"http://h/");
    // Both setters must come before Open, which turns them into request flags.
    connection->SetAllowRedirect(false);
    connection->SetKeepConnection(false);
    ASSERT_TRUE(connection->Open({}));
    EXPECT_EQ(api.requestFlags, INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT);
}

TEST(HttpConnectionTest, TimeoutsInMilliseconds) {
    struct Case {
        uint64_t ticks;
        bool set;
        DWORD ms;
    };
    // Under a millisecond is still a limit; past what a DWORD holds, the longest one.
    const Case cases[] = {{25'000'000, true, 2500},
                          {9'999, true, 1},
                          {1, true, 1},
                          {100'000'000'000'000, true, 0xffff'ffff},
                          {0, false, 0}};
    // A millisecond is 10,000 ticks: 25,000,000 ticks give 2500 ms, and 9,999 would divide to 0
    // and is raised to 1. 100,000,000,000,000 ticks would be 10,000,000,000 ms, more than a DWORD
    // holds, and end at 0xffffffff.
    for (const Case& c : cases) {
        RecordingWinINet api;
        auto connection = Make(L"http://h/");
        connection->SetTimeout(c.ticks);
        ASSERT_TRUE(connection->Open({}));
        // The limits for receiving (6), sending (5) and connecting (2) are set between opening the
        // session and connecting, so the handles made from the session inherit them. With 0 ticks
        // no option call is made at all.
        std::vector<std::string> expected;
        if (c.set)
            expected = {"InternetOpenW",        "InternetSetOptionW 6", "InternetSetOptionW 5",
                        "InternetSetOptionW 2", "InternetConnectW",     "HttpOpenRequestW"};
        else
            expected = {"InternetOpenW", "InternetConnectW", "HttpOpenRequestW"};
        EXPECT_EQ(api.calls, expected) << c.ticks;
        if (c.set) {
            for (DWORD option : {2u, 5u, 6u}) EXPECT_EQ(api.options[option], c.ms) << c.ticks;
        }
    }
}

TEST(HttpConnectionTest, ReplyStatusTextAndHeaders) {
    RecordingWinINet api;
    api.status = 404;
    api.reason = std::wstring(150, L'r');  // more than the first 100-character buffer
    // One line for each parsing rule: the status line and NoColon have no colon and are skipped,
    // "B:" ends at its colon and is skipped, "C: " is kept with an empty value. " \tD :  x: y \t"
    // splits at its first colon, and both sides are trimmed to "D" and "x: y".
    api.rawHeaders = L"HTTP/1.1 404 rrr\r\nA: 1\r\nB:\r\nC: \r\n \tD :  x: y \t\r\nNoColon\r\n\r\n";
    auto connection = Make(L"http://h/");
    // Before Open there is no request to ask, so the getters give their failure values.
    EXPECT_EQ(connection->GetStatusCode(), -1);
    EXPECT_TRUE(connection->GetResponseHeaders().empty());
    EXPECT_TRUE(connection->GetStatusText().IsEmpty());
    ASSERT_TRUE(connection->Open({}));
    ASSERT_TRUE(connection->Send());
    EXPECT_EQ(connection->GetState(), 1u);
    EXPECT_EQ(connection->GetStatusCode(), 404);
    // Clears the calls so far, so that the next comparison sees only the queries for the status
    // text.
    api.calls.clear();
    EXPECT_EQ(Wide(connection->GetStatusText()), api.reason);
    // The 150 characters don't fit the first buffer, so the query is made once more with a larger
    // one.
    EXPECT_EQ(api.calls, (std::vector<std::string>{"HttpQueryInfoW 20", "HttpQueryInfoW 20"}));

    const HeaderList headers = connection->GetResponseHeaders();
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(Wide(headers[0].first), L"A");
    EXPECT_EQ(Wide(headers[0].second), L"1");
    EXPECT_EQ(Wide(headers[1].first), L"C");
    EXPECT_EQ(Wide(headers[1].second), L"");
    EXPECT_EQ(Wide(headers[2].first), L"D");
    EXPECT_EQ(Wide(headers[2].second), L"x: y");

    // A failed second query gives an empty text; a failed status query gives -1.
    api.failures = {{"HttpQueryInfoW 20", ERROR_INSUFFICIENT_BUFFER},
                    {"HttpQueryInfoW 20", ERROR_INTERNET_INTERNAL_ERROR},
                    {"HttpQueryInfoW 536870931", ERROR_HTTP_HEADER_NOT_FOUND},
                    {"HttpQueryInfoW 22", ERROR_HTTP_HEADER_NOT_FOUND}};
    // The first two scripted failures are used up here: the short buffer is expected and leads to
    // a second query, whose real failure ends the attempt.
    EXPECT_TRUE(connection->GetStatusText().IsEmpty());
    EXPECT_EQ(connection->GetStatusCode(), -1);
    EXPECT_TRUE(connection->GetResponseHeaders().empty());
    // A failed query says nothing about the exchange itself, so the state stays 1 and the handles
    // stay open. A failed Read is different and ends in state 2.
    EXPECT_EQ(connection->GetState(), 1u);
}

TEST(HttpConnectionTest, FailuresCloseHandlesAndLeaveATrimmedText) {
    struct Case {
        const char* call;
        DWORD code;
        std::wstring lastResponse;
        std::wstring text;
    };
    // 1505 characters, of which trimming may take only the 3 in front and the 2 behind; all 1500
    // in the middle must survive.
    const std::wstring longText = L" \r\n" + std::wstring(1500, L'x') + L"\t\n";
    const Case cases[] = {
        {"InternetOpenW", ERROR_INTERNET_INTERNAL_ERROR, L"", L"An internal error occurred"},
        {"InternetConnectW", ERROR_INTERNET_NAME_NOT_RESOLVED, L"",
         L"The server name or address could not be resolved"},
        {"HttpOpenRequestW", ERROR_INTERNET_INVALID_URL, L"", L"The URL is invalid"},
        {"HttpSendRequestW", ERROR_INTERNET_CANNOT_CONNECT, L"",
         L"A connection with the server could not be established"},
        {"HttpSendRequestW", ERROR_INTERNET_EXTENDED_ERROR, L"\r\n 550 No such file \r\n",
         L"550 No such file"},
        {"HttpSendRequestW", ERROR_INTERNET_EXTENDED_ERROR, longText, std::wstring(1500, L'x')},
    };
    for (const Case& c : cases) {
        RecordingWinINet api;
        api.failures = {{c.call, c.code}};
        api.lastResponseInfo = c.lastResponse;
        auto connection = Make(L"http://h/");
        const bool opened = connection->Open({});
        // HttpSendRequestW is the only scripted call that belongs to Send, so in those cases Open
        // still succeeds and the failure comes one step later.
        EXPECT_EQ(opened, std::string(c.call) == "HttpSendRequestW") << c.call;
        if (opened) {
            EXPECT_FALSE(connection->Send());
        }
        EXPECT_EQ(connection->GetState(), 2u) << c.call;
        EXPECT_EQ(Wide(connection->GetErrorText()), c.text) << c.call;
        // Handles made before the failing call must be closed too: when HttpOpenRequestW fails,
        // the session and the connect handle already exist.
        EXPECT_TRUE(api.open.empty()) << c.call;
        EXPECT_EQ(connection->GetStatusCode(), -1);
        // Starts at a value other than 0 to show that a failing Read still sets the count.
        uint64_t read = 7;
        char byte;
        EXPECT_FALSE(connection->Read(&byte, 1, &read, 0, 0));
        EXPECT_EQ(read, 0u);
        // State 2 is final: a further Send fails and can't bring the connection back.
        EXPECT_FALSE(connection->Send());
        EXPECT_EQ(connection->GetState(), 2u);
    }
}

TEST(HttpConnectionTest, SendRetriesWhileTheDialogAsksAndSendsOnce) {
    RecordingWinINet api;
    // Two failures but one dialog answer: the first failure is answered with a retry, the second
    // send fails as well, and with no further retry asked for, Send gives up. That makes exactly
    // two send calls.
    api.failures = {{"HttpSendRequestW", ERROR_INTERNET_INVALID_CA},
                    {"HttpSendRequestW", ERROR_INTERNET_INVALID_CA}};
    api.dialogAnswers = {ERROR_INTERNET_FORCE_RETRY};
    auto connection = Make(L"https://h/");
    ASSERT_TRUE(connection->Open({}));
    EXPECT_FALSE(connection->Send());
    EXPECT_EQ(std::count(api.calls.begin(), api.calls.end(), "HttpSendRequestW"), 2);
    // 12045 is ERROR_INTERNET_INVALID_CA, and 7 joins the three dialog flags for filtering errors,
    // generating data and changing options.
    EXPECT_TRUE(api.Count("InternetErrorDlg 12045 7"));
    EXPECT_EQ(Wide(connection->GetErrorText()),
              L"The certificate authority is invalid or incorrect");

    RecordingWinINet second;
    auto again = Make(L"http://h/");
    ASSERT_TRUE(again->Open({}));
    ASSERT_TRUE(again->Send());
    // Must directly follow Send, since a later call may change the thread's last error.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(again->Send());  // a connection sends once
    // The refused second Send moves the connection from 1 to 2, so the reply of the first one can
    // no longer be read.
    EXPECT_EQ(again->GetState(), 2u);
}

TEST(HttpConnectionTest, WriteCollectsTheBodyAndAsksTheSendCallback) {
    // Notes each question of the send callback and answers with a switchable value. It is declared
    // before the connection because the callback holds only an unowned pointer to it.
    struct Recorder {
        bool Ask(uint64_t soFar, uint64_t total) {
            asked.emplace_back(soFar, total);
            return accept;
        }
        std::vector<std::pair<uint64_t, uint64_t>> asked;
        bool accept = true;
    } recorder;

    RecordingWinINet api;
    auto connection = Make(L"http://h/", L"PUT");
    uint64_t written = 9;
    EXPECT_FALSE(connection->Write("ab", 2, &written, 0, 4));  // not open yet
    EXPECT_EQ(written, 0u);
    ASSERT_TRUE(connection->Open({}));
    connection->SetSendCallback(
        WexoUtils::BindRepeating(&Recorder::Ask, WexoUtils::Unretained(&recorder)));
    EXPECT_TRUE(connection->Write("ab", 0, &written, 0, 4));  // nothing to take, no question
    EXPECT_TRUE(recorder.asked.empty());
    EXPECT_TRUE(connection->Write("ab", 2, &written, 0, 4));
    EXPECT_EQ(written, 2u);
    recorder.accept = false;
    // Declining isn't an error: the call answers true with 0 written, so a caller must look at the
    // count and offer the same bytes again.
    EXPECT_TRUE(connection->Write("cd", 2, &written, 2, 4));
    EXPECT_EQ(written, 0u);
    recorder.accept = true;
    EXPECT_TRUE(connection->Write("cd", 2, &written, 2, 4));
    // The empty write asked nothing, and the declined one did ask, which is why {2, 4} stands here
    // twice.
    EXPECT_EQ(recorder.asked, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 4}, {2, 4}, {2, 4}}));
    ASSERT_TRUE(connection->Send());
    // The declined "cd" left nothing behind; otherwise the body would be "abcdcd".
    EXPECT_EQ(api.sentBody, "abcd");
}

TEST(HttpConnectionTest, ReadHandsTheBufferToTheTable) {
    RecordingWinINet api;
    api.body = "hello";
    auto connection = Make(L"http://h/");
    ASSERT_TRUE(connection->Open({}));
    ASSERT_TRUE(connection->Send());
    api.calls.clear();
    char buffer[8];
    uint64_t read = 9;
    // A read of 0 bytes is answered without a call to the table, so its 0 doesn't mean the end of
    // the reply.
    EXPECT_TRUE(connection->Read(buffer, 0, &read, 0, 0));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(api.calls.empty());
    EXPECT_TRUE(connection->Read(buffer, sizeof buffer, &read, 0, 0));
    EXPECT_EQ(std::string(buffer, read), "hello");
    // After the five bytes, true with 0 read marks the end.
    EXPECT_TRUE(connection->Read(buffer, sizeof buffer, &read, 5, 0));
    EXPECT_EQ(read, 0u);

    // Unlike the end of the reply, a failing read is final: it closes the handles and sets the
    // error text.
    api.failures = {{"InternetReadFile", ERROR_INTERNET_CONNECTION_RESET}};
    EXPECT_FALSE(connection->Read(buffer, sizeof buffer, &read, 5, 0));
    EXPECT_EQ(connection->GetState(), 2u);
    EXPECT_EQ(Wide(connection->GetErrorText()), L"The connection with the server was reset");
    EXPECT_TRUE(api.open.empty());
}

TEST(HttpConnectionTest, TheTableHookIsReadBeforeEveryCall) {
    RecordingWinINet first;
    auto connection = Make(L"http://h/");
    ASSERT_TRUE(connection->Open({}));
    {
        // Takes over from the first recorder for this block only. The request was opened through
        // the first table and is sent through the second, which shows that the connection keeps no
        // table pointer of its own.
        RecordingWinINet second;
        second.status = 201;
        ASSERT_TRUE(connection->Send());
        EXPECT_EQ(connection->GetStatusCode(), 201);
        EXPECT_TRUE(first.Count("HttpOpenRequestW"));
        EXPECT_FALSE(first.Count("HttpSendRequestW"));
        EXPECT_TRUE(second.Count("HttpSendRequestW"));
    }
    // With the second recorder gone, the same connection reaches the first one again and gets its
    // 200 instead of 201.
    EXPECT_EQ(connection->GetStatusCode(), 200);
}

TEST(HttpConnectionTest, TransportMustBeShared) {
    // An object on the stack has no owning shared_ptr, so the transport can't give the connection
    // a reference to itself.
    WexoWeb::Http::Platform::Transport unowned;
    EXPECT_THROW(unowned.CreateConnection(L"http://h/", L"GET", L"", L""), std::bad_weak_ptr);
}

}  // namespace
