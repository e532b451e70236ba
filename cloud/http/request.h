// The web client's interface for the rest of the library: a request gathers verb, URL, headers
// and an optional body and is sent once; its response answers success, headers, texts and the
// body as a stream, bytes or text. ReadJsonResponse turns a reply into JSON or an error text.
// Nothing here throws for network failures: they are a failed connection or a status.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "cloud/http/connection.h"
#include "foundation/core/any.h"
#include "foundation/core/delegate.h"
#include "foundation/memory/buffer.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/stream_base.h"
#include "platform/export.h"

namespace WexoWeb::Http {

// The user agent of requests while the host configuration gives none.
inline constexpr wchar_t kDefaultUserAgent[] = L"Inkvale 2022";

// The largest reply body read whole (GetBody, GetBodyText, ReadJsonResponse); a longer one fails
// the connection with ERROR_FILE_TOO_LARGE. The body stream has no such bound.
inline constexpr uint64_t kMaxBodySize = 16u << 20;

class Response;

class WEXO_EXPORT Request {
public:
    // A null verb is "GET".
    Request(const String& url, const wchar_t* verb);
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Names compare ignoring case; an existing header keeps its name's first spelling.
    void SetHeader(const wchar_t* name, const wchar_t* value);
    void SetContentType(const wchar_t* type);
    void SetContentLength(uint64_t length);
    // The body is read from its current position when sent. False once sent or failed.
    bool SetBody(WexoUtils::Stream body);
    // Compact JSON in UTF-8, as application/json; charset=UTF-8.
    bool SetJsonBody(const WexoUtils::Any& json);
    // Sends once; a second call answers an empty response. Consumes the header list.
    Response Send();

    const std::shared_ptr<Connection>& GetConnection() const { return connection_; }
    const HeaderList& GetHeaders() const { return headers_; }

private:
    std::shared_ptr<Connection> connection_;
    WexoUtils::Stream body_;
    HeaderList headers_;
};

class WEXO_EXPORT Response {
public:
    Response() = default;
    explicit Response(std::shared_ptr<Connection> connection);
    Response(Response&&) noexcept = default;
    Response& operator=(Response&&) noexcept = default;
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    // Sent, and a status of 100 to 399, but for a redirect the connection would have followed and
    // did not, as it would not have carried the request whole: it reached no target.
    bool IsSuccess() const;
    String GetStatusText() const;
    // The connection's failure text, else the status text.
    String GetErrorText() const;
    WexoUtils::Stream GetBodyStream() const;
    // Read once; a reply cut short of its announced length fails the connection, as does one
    // longer than kMaxBodySize, which leaves the body empty.
    const std::vector<uint8_t>& GetBody() const;
    // Decoded once, by the reply's charset or as UTF-8.
    String GetBodyText() const;
    String GetMediaType() const;
    String GetCharset() const;
    bool HasContentLength() const;
    // -1 without the header.
    int64_t GetContentLength() const;
    // The first header of that name, ignoring case; null when absent.
    const String* FindHeader(const wchar_t* name) const;

    const std::shared_ptr<Connection>& GetConnection() const { return connection_; }
    const HeaderList& GetHeaders() const { return headers_; }

private:
    void ReadBody() const;

    std::shared_ptr<Connection> connection_;
    HeaderList headers_;
    // Read and decoded on first use, also through a const response.
    mutable bool bodyRead_ = false;
    mutable std::vector<uint8_t> body_;
    mutable bool textRead_ = false;
    mutable String text_;
};

// The reply body as a forward-only stream over the connection.
class WEXO_EXPORT Stream final : public WexoUtils::StreamBase {
public:
    Stream(std::shared_ptr<Connection> connection, uint64_t size);

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    // Only to where it is: SET to the position, CUR by 0.
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

private:
    std::shared_ptr<Connection> connection_;
    uint64_t position_ = 0;
    uint64_t size_;
};

// The transport of new requests while set; empty by default, never set by the library.
WEXO_EXPORT extern std::atomic<std::shared_ptr<Transport>> g_pTransportOverride;

// The override, else a new transport for every request.
WEXO_EXPORT std::shared_ptr<Transport> GetTransport();

// Reads the service's message out of an error reply.
using ErrorReader = WexoUtils::Delegate<String(const WexoUtils::Any&)>;

// True when the exchange succeeded and its body parsed as JSON. Otherwise *errorText (may be
// null) becomes the connection's failure, the status text, the parse error with its caret, or
// the error reader's text for an error reply that is JSON; json keeps what was parsed.
WEXO_EXPORT bool ReadJsonResponse(const Response& response, WexoUtils::Any& json, String* errorText,
                                  const ErrorReader& reader);

WEXO_EXPORT Response Get(const String& url, uint16_t language, uint64_t timeout);
// A null content type is "application/octet-stream".
WEXO_EXPORT Response Post(const String& url, WexoUtils::Memory::Buffer data,
                          const wchar_t* contentType, uint16_t language, uint64_t timeout);

}  // namespace WexoWeb::Http
