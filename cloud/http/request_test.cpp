/*
 * Runs Request, Response and ReadJsonResponse against RecordingWinINet, which a test scripts with
 * a status, headers, a body or failures and then asks what it was sent. A Request is set up first,
 * with headers, body and send callback, because Send uses it up and hands back the Response. The
 * reply's body is read later, through GetBody, GetBodyText, GetBodyStream or ReadJsonResponse, so
 * the recorder is declared before the Response and outlives it. Two process-wide pointers, the
 * host configuration and the transport override, are swapped in by individual tests and put back
 * afterwards.
 */
#include "cloud/http/request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud/json/json.h"
#include "foundation/Engines/WexoComponent/message_mgr.h"
#include "foundation/streams/mem_stream.h"
#include "tests/recording_wininet.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::RecordingWinINet;
using WexoTest::Wide;
using WexoUtils::Any;
using WexoWeb::Http::ErrorReader;
using WexoWeb::Http::Request;
using WexoWeb::Http::Response;
using WexoWeb::Http::String;

// Names are compared without regard to case and the first match wins. The "(none)" result keeps a
// missing header apart from one that is present with an empty value, which the X-Empty check
// relies on.
std::wstring Header(const Request& request, const wchar_t* name) {
    for (const auto& [n, v] : request.GetHeaders())
        if (n.CompareNoCase(name) == 0) return Wide(v);
    return L"(none)";
}

// Acts as the process's host configuration for as long as it lives: the constructor exchanges the
// global pointer for itself and the destructor stores the old one back. Nested instances must
// therefore end in reverse order of creation, or an outdated pointer is restored.
class UserAgentHost final : public WexoComponent::IHostConfiguration {
public:
    explicit UserAgentHost(const wchar_t* agent)
        : agent_(agent), previous_(g_pHostConfiguration.exchange(this)) {}
    ~UserAgentHost() { g_pHostConfiguration.store(previous_); }
    void QueryService(const GUID&, void** out) override { *out = nullptr; }
    WexoComponent::IHostUiState* GetUiState() override { return nullptr; }
    String GetApplicationTitle() override { return {}; }
    String GetUserAgent() override { return agent_; }

private:
    // Declared before previous_ because members are initialised in this order: the agent text is
    // complete by the time the initialiser of previous_ publishes the object globally.
    String agent_;
    WexoComponent::IHostConfiguration* previous_;
};

TEST(HttpRequestTest, VerbAndUserAgent) {
    struct Case {
        const wchar_t* verb;
        const wchar_t* hostAgent;  // null: no host configuration
        const wchar_t* sentVerb;
        const wchar_t* sentAgent;
    };
    // A null verb is sent as GET. A host that answers with an empty agent gets the same default
    // agent as having no host at all; only a non-empty answer such as Host/1.0 replaces it.
    const Case cases[] = {{nullptr, nullptr, L"GET", L"Inkvale 2022"},
                          {L"DELETE", L"", L"DELETE", L"Inkvale 2022"},
                          {L"MOVE", L"Host/1.0", L"MOVE", L"Host/1.0"}};
    for (const Case& c : cases) {
        // Declared ahead of the request, so the host is still installed while the request is built
        // and sent, and is removed at the end of each round before the next case starts.
        std::unique_ptr<UserAgentHost> host;
        if (c.hostAgent) host = std::make_unique<UserAgentHost>(c.hostAgent);
        RecordingWinINet api;
        Request request(L"http://h/", c.verb);
        Response response = request.Send();
        EXPECT_TRUE(response.IsSuccess());
        EXPECT_EQ(api.verb, c.sentVerb);
        EXPECT_EQ(api.agent, c.sentAgent);
    }
}

// Four setter calls leave three headers, since setting a name again in another case replaces the
// value but keeps the first entry's position and spelling.
TEST(HttpRequestTest, HeadersKeepTheirFirstSpelling) {
    RecordingWinINet api;
    Request request(L"http://h/", nullptr);
    request.SetHeader(L"content-type", L"text/plain");
    request.SetContentType(L"application/json");
    // A null value does not remove or skip the header: it is stored as empty and still goes out as
    // "X-Empty: ".
    request.SetHeader(L"X-Empty", nullptr);
    // The number is far above 4294967295, so a length squeezed through 32 bits anywhere on the way
    // would show up in the check below.
    request.SetContentLength(12345678901234ull);
    ASSERT_EQ(request.GetHeaders().size(), 3u);
    EXPECT_EQ(Wide(request.GetHeaders()[0].first), L"content-type");
    EXPECT_EQ(Wide(request.GetHeaders()[0].second), L"application/json");
    EXPECT_EQ(Header(request, L"X-Empty"), L"");
    EXPECT_EQ(Header(request, L"Content-Length"), L"12345678901234");
    request.Send();
    // Send takes the headers out of the request, so they have to be inspected before it.
    EXPECT_TRUE(request.GetHeaders().empty());
    // The table sends the body's length itself.
    EXPECT_EQ(api.headers, L"content-type: application/json\r\nX-Empty: \r\n");
}

TEST(HttpRequestTest, BodyFromTheStreamPositionAndSendCallbacks) {
    // Notes each question of the send callback and agrees to go on. It is bound unretained, so it
    // is declared before the request whose connection holds the callback.
    struct Recorder {
        bool Ask(uint64_t soFar, uint64_t total) {
            asked.emplace_back(soFar, total);
            return true;
        }
        std::vector<std::pair<uint64_t, uint64_t>> asked;
    } recorder;
    std::string bytes(3000, 'x');
    // A repeating alphabet makes an offset error visible. Index 500 holds 'g', since 500 % 26 is
    // 6, whereas a body sent from the start would begin with 'a'.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);

    RecordingWinINet api;
    Request request(L"http://h/up", L"PUT");
    WexoUtils::Stream body = WexoUtils::MemStream::CreateFromCopy(bytes.data(), bytes.size());
    // The position has to be set before SetBody, which derives Content-Length from what remains:
    // 3000 - 500 = 2500.
    body.Seek(500, STREAM_SEEK_SET);
    ASSERT_TRUE(request.SetBody(body));
    EXPECT_EQ(Header(request, L"Content-Length"), L"2500");
    request.GetConnection()->SetSendCallback(
        WexoUtils::BindRepeating(&Recorder::Ask, WexoUtils::Unretained(&recorder)));
    Response response = request.Send();
    EXPECT_TRUE(response.IsSuccess());
    EXPECT_EQ(api.sentBody, bytes.substr(500));
    // The callback is asked before each chunk of 1024 bytes with the count already taken. 2500
    // bytes make chunks of 1024, 1024 and 452, hence questions at 0, 1024 and 2048 and none at the
    // end.
    EXPECT_EQ(recorder.asked,
              (std::vector<std::pair<uint64_t, uint64_t>>{{0, 2500}, {1024, 2500}, {2048, 2500}}));

    // Sent once: a second Send answers an empty response, a body is refused.
    Response again = request.Send();
    EXPECT_EQ(again.GetConnection(), nullptr);
    EXPECT_FALSE(again.IsSuccess());
    // The empty response reports no success but also carries no error text, so callers cannot rely
    // on a text being there.
    EXPECT_TRUE(again.GetErrorText().IsEmpty());
    EXPECT_FALSE(request.SetBody(WexoUtils::MemStream::CreateFromCopy("x", 1)));
}

TEST(HttpRequestTest, ADeclinedChunkCancelsTheUpload) {
    struct Decline {
        // Agrees to the first chunk and declines from the second on. The 2000 bytes split into
        // 1024 and 976, so the refusal comes with part of the body already taken.
        bool Ask(uint64_t, uint64_t) { return ++asked > 1 ? false : true; }
        int asked = 0;
    } decline;
    RecordingWinINet api;
    Request request(L"http://h/up", L"POST");
    const std::string bytes(2000, 'b');
    request.SetBody(WexoUtils::MemStream::CreateFromCopy(bytes.data(), bytes.size()));
    request.GetConnection()->SetSendCallback(
        WexoUtils::BindRepeating(&Decline::Ask, WexoUtils::Unretained(&decline)));
    Response response = request.Send();
    EXPECT_EQ(decline.asked, 2);
    // The chunks are gathered before HttpSendRequestW is called, so a refusal midway means that
    // the server gets no part of the request.
    EXPECT_FALSE(api.Count("HttpSendRequestW"));
    EXPECT_EQ(request.GetConnection()->GetState(), 2u);
    EXPECT_EQ(Wide(response.GetErrorText()), L"The operation was cancelled");
}

// A stream that claims more bytes than a 32-bit count can carry.
class HugeStream final : public WexoUtils::StreamBase {
public:
    // Each read succeeds in full, so a refusal of this stream can only come from its claimed size
    // and not from a read error.
    HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
        std::memset(pv, 'h', cb);
        if (read) *read = cb;
        return S_OK;
    }
    // Reports position 0 whatever is asked, which makes the whole claimed size count as the
    // remaining body.
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* position) override {
        if (position) position->QuadPart = 0;
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        StreamBase::Stat(stat, flags);
        // This is 4294967297. Cut to 32 bits it would become 1, a length that looks perfectly
        // sendable, so a lost upper half would be noticed.
        stat->cbSize.QuadPart = (uint64_t{1} << 32) + 1;
        return S_OK;
    }
};

// Fails on the first read and inherits the rest. SetBody still accepts it, so the error only comes
// to light during Send.
class FailingStream final : public WexoUtils::StreamBase {
public:
    HRESULT Read(void*, ULONG, ULONG*) override { return E_FAIL; }
};

// Covers three ways to fail before the request goes out: a body too long, a body that cannot be
// read and a host that cannot be found. They differ in what the caller learns afterwards.
TEST(HttpRequestTest, BodiesThatCannotBeSentAreNotSent) {
    {
        RecordingWinINet api;
        Request request(L"http://h/", L"PUT");
        ASSERT_TRUE(request.SetBody(WexoUtils::Stream(new HugeStream, false)));
        EXPECT_EQ(Header(request, L"Content-Length"), L"4294967297");
        Response response = request.Send();
        EXPECT_FALSE(api.Count("HttpSendRequestW"));
        EXPECT_EQ(request.GetConnection()->GetState(), 2u);
        EXPECT_FALSE(response.GetErrorText().IsEmpty());
    }
    {
        RecordingWinINet api;
        Request request(L"http://h/", L"PUT");
        ASSERT_TRUE(request.SetBody(WexoUtils::Stream(new FailingStream, false)));
        Response response = request.Send();
        EXPECT_FALSE(api.Count("HttpSendRequestW"));
        // A read error of the caller's own stream leaves the connection in state 0 and without a
        // text, unlike the oversized body above, which ends in state 2 with one.
        EXPECT_EQ(request.GetConnection()->GetState(), 0u);
        EXPECT_FALSE(response.IsSuccess());
        EXPECT_TRUE(response.GetErrorText().IsEmpty());
    }
    {
        RecordingWinINet api;
        api.failures = {{"InternetConnectW", ERROR_INTERNET_NAME_NOT_RESOLVED}};
        Request request(L"http://h/", nullptr);
        Response response = request.Send();
        EXPECT_FALSE(response.IsSuccess());
        EXPECT_EQ(Wide(response.GetErrorText()),
                  L"The server name or address could not be resolved");
        // A failed Send uses the request up just like a successful one, so a retry needs a new
        // Request.
        EXPECT_FALSE(request.SetBody(WexoUtils::MemStream::CreateFromCopy("x", 1)));
        EXPECT_FALSE(response.GetBodyStream());
        EXPECT_TRUE(response.GetBody().empty());
    }
}

TEST(HttpRequestTest, SuccessIsAStatusFrom100To399) {
    // The pairs 99/100 and 399/400 pin both edges of the range. Redirect codes count as success
    // here.
    const std::pair<DWORD, bool> cases[] = {{399, true},  {100, true}, {200, true},
                                            {400, false}, {99, false}, {500, false}};
    for (auto [status, success] : cases) {
        RecordingWinINet api;
        api.status = status;
        Request request(L"http://h/", nullptr);
        EXPECT_EQ(request.Send().IsSuccess(), success) << status;
    }
}

// The request is a local and is gone on return, while the body has not been read yet: the response
// keeps the connection going by itself. The recorder belongs to the caller and must stay alive
// until the body has been read.
Response ScriptedResponse(RecordingWinINet& api, const std::wstring& headers,
                          const std::string& body) {
    // Each entry of headers must bring its own line end, because the last one added here forms the
    // blank line that closes the block. The status line stays 200 OK even where a test sets
    // another api.status, and the results follow api.status and api.reason.
    api.rawHeaders = L"HTTP/1.1 200 OK\r\n" + headers + L"\r\n";
    api.body = body;
    Request request(L"http://h/", nullptr);
    return request.Send();
}

TEST(HttpResponseTest, BodyReading) {
    struct Case {
        std::wstring headers;
        std::string body;
        std::size_t bodySize;
        uint32_t stateAfter;
    };
    // Without a usable length the body is read until the data ends, and a negative length counts
    // as none: "-5" with "abc" gives 3 bytes and state 1. A promise of 10 with 6 delivered keeps
    // the 6 but ends in state 2. The 107374182400 case is 100 GiB and yields an empty body.
    const Case cases[] = {
        {L"", std::string(1024, 'a'), 1024, 1},
        {L"", std::string(1500, 'a'), 1500, 1},
        {L"", "", 0, 1},
        {L"Content-Length: 5\r\n", "12345", 5, 1},
        // Cut short of the announced length: what arrived, and a failed read.
        {L"Content-Length: 10\r\n", "123456", 6, 2},
        // Announcing more than a whole read takes: refused unread.
        {L"Content-Length: 107374182400\r\n", "abc", 0, 2},
        {L"Content-Length: -5\r\n", "abc", 3, 1},
    };
    for (const Case& c : cases) {
        RecordingWinINet api;
        Response response = ScriptedResponse(api, c.headers, c.body);
        EXPECT_EQ(response.GetBody().size(), c.bodySize) << Wide(c.headers.c_str());
        // Forgetting the calls made so far lets the empty list below prove that the second GetBody
        // was answered from the kept bytes.
        api.calls.clear();
        EXPECT_EQ(response.GetBody().size(), c.bodySize);  // read once
        EXPECT_TRUE(api.calls.empty());
        EXPECT_EQ(response.GetConnection()->GetState(), c.stateAfter) << Wide(c.headers.c_str());
        EXPECT_EQ(std::string(response.GetBody().begin(), response.GetBody().end()),
                  c.body.substr(0, c.bodySize));
    }
}

TEST(HttpResponseTest, HeadersTextAndStream) {
    RecordingWinINet api;
    Response response = ScriptedResponse(
        api, L"Content-Type:  text/plain ; charset=ISO-8859-1\r\ncontent-length: 4\r\n", "caf\xe9");
    // Blanks around the media type are dropped, and the parameter after the semicolon is reported
    // separately as the charset.
    EXPECT_EQ(Wide(response.GetMediaType()), L"text/plain");
    EXPECT_EQ(Wide(response.GetCharset()), L"ISO-8859-1");
    EXPECT_TRUE(response.HasContentLength());
    EXPECT_EQ(response.GetContentLength(), 4);
    EXPECT_NE(response.FindHeader(L"CONTENT-TYPE"), nullptr);
    // A name must match in full apart from its case; a mere prefix finds nothing.
    EXPECT_EQ(response.FindHeader(L"Content-Typ"), nullptr);

    WexoUtils::Stream stream = response.GetBodyStream();
    ASSERT_TRUE(stream);
    STATSTG stat;
    ASSERT_EQ(static_cast<IStream*>(stream)->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 4u);
    EXPECT_EQ(stat.grfMode, STGM_SIMPLE);
    struct SeekCase {
        int64_t offset;
        DWORD origin;
        HRESULT hr;
    };
    // The stream only runs forward, so a seek succeeds only if it stays where the stream already
    // is. At position 0 that allows offset 0 from the start or from the current place; a seek from
    // the end is refused even with offset 0.
    for (const SeekCase& s : {SeekCase{0, STREAM_SEEK_SET, S_OK},
                              {0, STREAM_SEEK_CUR, S_OK},
                              {1, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION},
                              {0, STREAM_SEEK_END, STG_E_INVALIDFUNCTION}})
        EXPECT_EQ(
            static_cast<IStream*>(stream)->Seek(MakeLargeInteger(s.offset), s.origin, nullptr),
            s.hr);
    char two[2];
    ASSERT_TRUE(stream.ReadExact(two, 2));
    ULARGE_INTEGER where{};
    // After two bytes have been read, offset 2 from the start is the current position and is
    // accepted, while going back to 0 no longer is.
    EXPECT_EQ(static_cast<IStream*>(stream)->Seek(MakeLargeInteger(2), STREAM_SEEK_SET, &where),
              S_OK);
    EXPECT_EQ(where.QuadPart, 2u);
    EXPECT_EQ(static_cast<IStream*>(stream)->Seek(MakeLargeInteger(0), STREAM_SEEK_SET, nullptr),
              STG_E_INVALIDFUNCTION);

    RecordingWinINet second;
    Response text =
        ScriptedResponse(second, L"Content-Type: text/plain; charset=ISO-8859-1\r\n", "caf\xe9");
    EXPECT_EQ(Wide(text.GetBodyText()), L"caf\xe9");
    // Asked twice on purpose: decoding the text must not use up the body.
    EXPECT_EQ(Wide(text.GetBodyText()), L"caf\xe9");
    RecordingWinINet third;
    // With no charset given the bytes are taken as UTF-8, so C3 A9 becomes the single character
    // U+00E9, the same one that the byte E9 stands for in ISO-8859-1 above.
    Response utf8 = ScriptedResponse(third, L"", "caf\xc3\xa9");
    EXPECT_EQ(Wide(utf8.GetBodyText()), L"caf\xe9");
    // The value -1 means that no length was announced, which keeps it apart from an announced
    // length of 0.
    EXPECT_EQ(utf8.GetContentLength(), -1);
}

TEST(HttpResponseTest, AFailedBodyReadCarriesTheTextToTheStream) {
    RecordingWinINet api;
    Response response = ScriptedResponse(api, L"", "data");
    // Set only after Send has returned, so the request itself succeeds and the timeout strikes the
    // first read of the body.
    api.failures = {{"InternetReadFile", ERROR_INTERNET_TIMEOUT}};
    WexoUtils::Stream stream = response.GetBodyStream();
    char buffer[4];
    uint64_t read = 0;
    EXPECT_FALSE(stream.Read(buffer, sizeof buffer, read));
    EXPECT_EQ(Wide(stream.GetLastErrorMessage()), L"The operation timed out");
    // The status was a success until the read failed: IsSuccess depends on the connection's later
    // fate too, so an answer obtained before reading the body is not final.
    EXPECT_FALSE(response.IsSuccess());
    EXPECT_EQ(Wide(response.GetErrorText()), L"The operation timed out");
    EXPECT_TRUE(response.GetStatusText().IsEmpty());
}

// Gives an empty string when the JSON is no object or has no message, and ReadJsonResponse then
// falls back to the status reason.
String ServiceMessage(const Any& json) {
    if (!json.IsTypeCompatible<Json::Object>()) return {};
    return Json::GetString(json.Get<Json::Object>(), L"message", L"");
}

TEST(HttpReadJsonResponseTest, Matrix) {
    struct Case {
        DWORD status;
        const wchar_t* reason;
        const wchar_t* contentType;  // null: none
        std::string body;
        bool reader;
        bool ok;
        std::wstring text;  // expected error text; for ok, the JSON written back
    };
    // The same text is expected for an empty body and for a reply whose content type is not
    // accepted: such a body is not parsed, and the error reads as if the text had been empty.
    const std::wstring emptyParse = Wide(Json::FormatParseError(L"", 0));
    // Accepted are application/json and text types other than text/html, whatever the case or
    // surrounding blanks. For "[1,\nx]" the parser stops at offset 4, the x after the line break;
    // for "not json" it stays at 0, because the attempt to match "null" moves the position only on
    // a full match. In a failed reply the body counts only if a reader is given: its message wins,
    // an empty one yields the reason, and broken JSON yields the parse error.
    const Case cases[] = {
        {200, L"OK", L"application/json", "{\"a\":1}", false, true, L"{\"a\":1}"},
        {200, L"OK", L"Application/JSON; charset=utf-8", "[1]", false, true, L"[1]"},
        {200, L"OK", L"text/plain", "[2]", false, true, L"[2]"},
        {200, L"OK", L" Text /x-anything", "[3]", false, true, L"[3]"},
        {200, L"OK", L"text/html", "[4]", false, false, emptyParse},
        {200, L"OK", L"TEXT/HTML; charset=utf-8", "[4]", false, false, emptyParse},
        {200, L"OK", L"application/octet-stream", "[5]", false, false, emptyParse},
        {200, L"OK", nullptr, "[5]", false, false, emptyParse},
        {200, L"OK", L"application/json", "", false, false, emptyParse},
        {200, L"OK", L"application/json", "[1,\nx]", false, false,
         Wide(Json::FormatParseError(L"[1,\nx]", 4))},
        {399, L"Moved", L"application/json", "{}", false, true, L"{}"},
        {404, L"Not Found", L"application/json", "", true, false, L"Not Found"},
        {404, L"Not Found", L"text/html", "<html/>", true, false, L"Not Found"},
        {404, L"Not Found", L"application/json", "{\"message\":\"No such item\"}", true, false,
         L"No such item"},
        {404, L"Not Found", L"application/json", "{\"message\":\"\"}", true, false, L"Not Found"},
        {404, L"Not Found", L"application/json", "{\"message\":\"x\"}", false, false, L"Not Found"},
        {500, L"Oops", L"application/json", "not json", true, false,
         Wide(Json::FormatParseError(L"not json", 0))},
    };
    for (const Case& c : cases) {
        RecordingWinINet api;
        api.status = c.status;
        api.reason = c.reason;
        std::wstring headers;
        if (c.contentType) headers = std::wstring(L"Content-Type: ") + c.contentType + L"\r\n";
        Response response = ScriptedResponse(api, headers, c.body);
        Any json;
        // A marker value, to show that a successful call leaves the error text alone instead of
        // clearing it.
        String text = L"untouched";
        // A default ErrorReader means that there is none, and the message in an error body is then
        // ignored in favour of the reason.
        const ErrorReader reader =
            c.reader ? ErrorReader(nullptr, [](void*, const Any& j) { return ServiceMessage(j); })
                     : ErrorReader();
        EXPECT_EQ(WexoWeb::Http::ReadJsonResponse(response, json, &text, reader), c.ok)
            << c.status << " " << c.body;
        if (c.ok) {
            // Writing the value back compares the parsed content as text. Numbers are held as
            // doubles, and integral ones are written without a fraction, so 1 comes back as "1".
            EXPECT_EQ(Wide(Json::ToString(json)), c.text) << c.body;
            EXPECT_EQ(Wide(text), L"untouched");
        } else {
            EXPECT_EQ(Wide(text), c.text) << c.status << " " << c.body;
        }
        // errorText may be null.
        Any again;
        WexoWeb::Http::ReadJsonResponse(response, again, nullptr, reader);
    }
}

TEST(HttpReadJsonResponseTest, FailedAndCutReplies) {
    Any json;
    String text;
    // A response that was never sent has nothing to report: the call fails and the text stays
    // empty.
    EXPECT_FALSE(WexoWeb::Http::ReadJsonResponse(Response(), json, &text, ErrorReader()));
    EXPECT_TRUE(text.IsEmpty());

    RecordingWinINet api;
    api.failures = {{"HttpSendRequestW", ERROR_INTERNET_CANNOT_CONNECT}};
    Request request(L"http://h/", nullptr);
    Response failed = request.Send();
    EXPECT_FALSE(WexoWeb::Http::ReadJsonResponse(failed, json, &text, ErrorReader()));
    EXPECT_EQ(Wide(text), L"A connection with the server could not be established");

    RecordingWinINet cut;
    // "[1,2]" is complete JSON, but only 5 of the 10 announced bytes arrived. The reply is refused
    // all the same, with the connection's error and not a parse error.
    Response shortReply =
        ScriptedResponse(cut, L"Content-Type: application/json\r\nContent-Length: 10\r\n", "[1,2]");
    EXPECT_FALSE(WexoWeb::Http::ReadJsonResponse(shortReply, json, &text, ErrorReader()));
    EXPECT_EQ(Wide(text), L"The connection with the server was terminated abnormally");
}

// A transport that records what it was asked to make.
class FakeTransport final : public WexoWeb::Http::Transport {
public:
    std::shared_ptr<WexoWeb::Http::Connection> CreateConnection(const String& url,
                                                                const String& verb,
                                                                const String& userAgent,
                                                                const String&) override {
        made.push_back(Wide(url) + L" " + Wide(verb) + L" " + Wide(userAgent));
        // The connection is a real WinINet one, so the traffic still ends up in the recorder.
        // Passing shared_from_this requires the transport to be owned by a shared_ptr, as the test
        // does with make_shared.
        return std::make_shared<WexoWeb::Http::WinINet::Connection>(shared_from_this(), url, verb,
                                                                    userAgent, L"");
    }
    std::vector<std::wstring> made;
};

TEST(HttpRequestTest, TheTransportOverrideServesEveryRequest) {
    auto fake = std::make_shared<FakeTransport>();
    // The earlier override is kept and stored back at the end, since the pointer is shared by the
    // whole process and would otherwise steer later tests to this transport.
    auto previous = WexoWeb::Http::g_pTransportOverride.exchange(fake);
    {
        RecordingWinINet api;
        EXPECT_EQ(WexoWeb::Http::GetTransport(), fake);
        WexoUtils::Memory::Buffer data;
        data.Write("payload", 7, nullptr, 0, true);
        // The last argument counts units of 100 ns: 25,000,000 of them are 2.5 seconds, which
        // reach WinINet as 2500 milliseconds. The null content type turns into
        // application/octet-stream.
        Response posted = WexoWeb::Http::Post(L"http://h/p", data, nullptr, 0x409, 25'000'000);
        EXPECT_TRUE(posted.IsSuccess());
        EXPECT_EQ(api.sentBody, "payload");
        EXPECT_EQ(api.headers, L"Content-Type: application/octet-stream\r\n");
        EXPECT_EQ(api.options[INTERNET_OPTION_RECEIVE_TIMEOUT], 2500u);
        Response got = WexoWeb::Http::Get(L"http://h/g", 0x409, 0);
        EXPECT_TRUE(got.IsSuccess());
        Request json(L"http://h/j", L"PATCH");
        Json::Object object;
        object.Insert(L"k", std::make_unique<Any>(String(L"\xe9")));
        ASSERT_TRUE(json.SetJsonBody(Any(std::move(object))));
        json.Send();
        // The character U+00E9 leaves as the two bytes C3 A9, in keeping with the UTF-8 charset
        // that the header announces.
        EXPECT_EQ(api.sentBody, "{\"k\":\"\xc3\xa9\"}");
        EXPECT_EQ(api.headers, L"Content-Type: application/json; charset=UTF-8\r\n");
    }
    EXPECT_EQ(fake->made, (std::vector<std::wstring>{L"http://h/p POST Inkvale 2022",
                                                     L"http://h/g GET Inkvale 2022",
                                                     L"http://h/j PATCH Inkvale 2022"}));
    WexoWeb::Http::g_pTransportOverride.store(previous);
    // With the override gone each call yields a transport of its own, so code must not expect two
    // calls to return the same object.
    EXPECT_NE(WexoWeb::Http::GetTransport(), WexoWeb::Http::GetTransport());
}

}  // namespace
