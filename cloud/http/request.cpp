/*
 * Carries one HTTP exchange from request to decoded reply over a shared connection. The
 * connection's state steers the flow: 0 allows a body and a send, 1 lets the reply be read, and 2
 * marks a failure whose text the connection gives. A request collects headers and a body, then
 * opens the connection, writes the body in chunks and finishes the send. The response copies the
 * headers when it is built, but pulls the body on first use and keeps it. So a reply that looked
 * good can still turn into a failure while its body is read.
 */
#include "cloud/http/request.h"

#include <cwchar>
#include <limits>
#include <new>
#include <string>

#include "cloud/json/json.h"
#include "foundation/Engines/WexoComponent/message_mgr.h"
#include "foundation/io/mime_type.h"
#include "foundation/streams/data_container.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/strings/string_utils.h"
#include "foundation/text/conversions.h"
#include "foundation/text/text_stream.h"
#include "platform/win/codepage.h"

namespace WexoWeb::Http {

// Being atomic, it can be swapped while other threads build requests; a request already built
// keeps the connection it has.
std::atomic<std::shared_ptr<Transport>> g_pTransportOverride;

namespace {

// Size of the stack buffer used both to upload a body and to read one.
constexpr std::size_t kChunk = 1024;

// The length test settles most mismatches before the case-insensitive comparison. The second name
// must not be null, as wcslen reads it.
bool SameName(const String& a, const wchar_t* b) {
    return a.GetLength() == static_cast<int32_t>(std::wcslen(b)) && a.CompareNoCase(b) == 0;
}

String UserAgent() {
    if (WexoComponent::IHostConfiguration* host =
            g_pHostConfiguration.load(std::memory_order_acquire)) {
        String agent = host->GetUserAgent();
        if (!agent.IsEmpty()) return agent;
    }
    return kDefaultUserAgent;
}

// _wtoi64: leading blanks, a sign, digits; saturating.
int64_t ToInt64(const String& text) {
    const wchar_t* p = text.GetString();
    while (*p == L' ' || (*p >= L'\t' && *p <= L'\r')) ++p;
    const bool negative = *p == L'-';
    if (*p == L'-' || *p == L'+') ++p;
    uint64_t value = 0;
    // The negative range reaches one further: magnitude 2^63 is allowed after a minus, 2^63 - 1
    // otherwise.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - L'0');
        if (value > limit) {
            value = limit;
            while (*p >= L'0' && *p <= L'9') ++p;
            break;
        }
    }
    // Negating while still unsigned avoids signed overflow at 2^63. For "-5", 0 - 5 wraps to 2^64
    // - 5, which converts to -5.
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// Reads until `size` bytes are in or a read answers none; false when a read fails.
bool ReadFull(WexoUtils::Stream& stream, uint8_t* buffer, uint64_t size, uint64_t& got) {
    // Short reads are joined, so after success a count below size means the stream has ended.
    // After a failure, got still tells how many bytes came in before it.
    got = 0;
    while (got < size) {
        uint64_t n = 0;
        if (!stream.Read(buffer + got, size - got, n)) return false;
        if (n == 0) break;
        got += n;
    }
    return true;
}

// Accepts text/plain or text/json, but not text/html or application/xml. An error page in HTML
// thus leaves ReadJsonResponse without text, and it reports the status instead of a parse error.
bool IsJsonOrText(const String& mediaType) {
    if (SameName(mediaType, L"application/json")) return true;
    auto [major, minor] = WexoUtils::String::SplitAtFirst(mediaType, L'/', true);
    (void)minor;
    return SameName(major, L"text") && !SameName(mediaType, L"text/html");
}

}  // namespace

std::shared_ptr<Transport> GetTransport() {
    // One load serves both the test and the return, so an override cleared in between cannot yield
    // null.
    if (std::shared_ptr<Transport> transport = g_pTransportOverride.load()) return transport;
    return std::make_shared<Platform::Transport>();
}

Request::Request(const String& url, const wchar_t* verb) {
    connection_ = GetTransport()->CreateConnection(url, verb ? String(verb) : String(L"GET"),
                                                   UserAgent(), String());
}

void Request::SetHeader(const wchar_t* name, const wchar_t* value) {
    // A null value is stored as an empty text; it does not remove the header.
    const String text = value ? String(value) : String();
    for (auto& header : headers_) {
        if (SameName(header.first, name)) {
            header.second = text;
            return;
        }
    }
    headers_.emplace_back(String(name), text);
}

void Request::SetContentType(const wchar_t* type) { SetHeader(L"Content-Type", type); }

void Request::SetContentLength(uint64_t length) {
    SetHeader(L"Content-Length", std::to_wstring(length).c_str());
}

bool Request::SetBody(WexoUtils::Stream body) {
    if (connection_->GetState() != 0) return false;
    // Measured before the move, while body still holds the stream. A 100-byte stream standing at
    // 40 announces 60, replacing a length set earlier.
    SetContentLength(body.GetRemainingSize());
    body_ = std::move(body);
    return true;
}

bool Request::SetJsonBody(const WexoUtils::Any& json) {
    String type = L"application/json; charset=";
    type += WexoUtils::Mime::QuoteParameterValue(L"UTF-8");
    SetContentType(type);
    const auto bytes = WexoUtils::String::WideToMultiByte(Json::ToString(json), CP_UTF8);
    // The length counts converted bytes, not wide characters: one "é" counts as 2. The stream
    // takes a copy because bytes ends with this call.
    return SetBody(WexoUtils::MemStream::CreateFromCopy(bytes.GetString(),
                                                        static_cast<uint64_t>(bytes.GetLength())));
}

Response Request::Send() {
    Connection& connection = *connection_;
    // The empty response has no connection, so IsSuccess is false and its texts are empty.
    if (connection.GetState() != 0) return Response();
    if (!connection.Open(std::move(headers_))) return Response(connection_);
    // Leaves the list empty whether or not Open took its contents.
    headers_.clear();
    if (!body_) {
        connection.Send();
        // Built only after the send, because the constructor copies the reply headers just once.
        return Response(connection_);
    }
    const uint64_t total = body_.GetRemainingSize();
    // The whole body goes over as one 32-bit count; a longer one is refused, not cut.
    if (total > std::numeric_limits<DWORD>::max()) {
        // The last error must be set before OnError, which works out the failure text from it.
        SetLastError(ERROR_FILE_TOO_LARGE);
        connection.OnError();
        return Response(connection_);
    }
    uint8_t chunk[kChunk];
    uint64_t handed = 0;
    for (;;) {
        uint64_t got = 0;
        if (!ReadFull(body_, chunk, kChunk, got)) return Response(connection_);
        if (got == 0) break;
        // Write may take part of a chunk. If it takes 1000 of 1024 bytes, the next call offers the
        // other 24 with handed at 1000. A count above what was offered ends the upload, since it
        // would push the offset past the chunk.
        for (uint64_t at = 0; at < got;) {
            uint64_t written = 0;
            if (!connection.Write(chunk + at, got - at, &written, handed, total) ||
                written > got - at)
                return Response(connection_);
            // A declined chunk cancels the upload: offering it again would never end.
            if (written == 0) {
                SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
                connection.OnError();
                return Response(connection_);
            }
            at += written;
            handed += written;
        }
    }
    connection.Send();
    return Response(connection_);
}

Response::Response(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {
    if (connection_ && connection_->GetState() == 1) headers_ = connection_->GetResponseHeaders();
}

bool Response::IsSuccess() const {
    if (!connection_ || connection_->GetState() != 1) return false;
    const int32_t status = connection_->GetStatusCode();
    if (status < 100 || status > 399) return false;
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    // A 302 with a Location counts as failure while redirects are allowed, but as success when
    // they are off. A 304 is not in the list and succeeds.
    return !(redirect && connection_->GetAllowRedirect() && FindHeader(L"Location"));
}

String Response::GetStatusText() const {
    if (!connection_ || connection_->GetState() == 2) return String();
    return connection_->GetStatusText();
}

String Response::GetErrorText() const {
    if (connection_ && connection_->GetState() == 2) return connection_->GetErrorText();
    return GetStatusText();
}

// The pointer refers into this response's own header list and must not outlive it.
const String* Response::FindHeader(const wchar_t* name) const {
    for (const auto& header : headers_)
        if (SameName(header.first, name)) return &header.second;
    return nullptr;
}

bool Response::HasContentLength() const {
    const String* value = FindHeader(L"Content-Length");
    return value && !value->IsEmpty();
}

int64_t Response::GetContentLength() const {
    // An empty value also gives -1, while text without leading digits gives 0.
    return HasContentLength() ? ToInt64(*FindHeader(L"Content-Length")) : -1;
}

String Response::GetMediaType() const {
    const String* type = FindHeader(L"Content-Type");
    return type ? WexoUtils::Mime::GetMediaType(*type) : String();
}

String Response::GetCharset() const {
    const String* type = FindHeader(L"Content-Type");
    return type ? WexoUtils::Mime::GetCharset(*type) : String();
}

WexoUtils::Stream Response::GetBodyStream() const {
    if (!connection_ || connection_->GetState() != 1) return WexoUtils::Stream();
    // A missing, zero or negative length becomes size 0. Each stream counts its own position from
    // 0 over the same connection.
    const int64_t length = GetContentLength();
    return WexoUtils::Stream(new Http::Stream(connection_, length > 0 ? length : 0), false);
}

void Response::ReadBody() const {
    if (bodyRead_) return;
    // Set before reading, so a failed read is not tried again; later calls see whatever was kept.
    bodyRead_ = true;
    WexoUtils::Stream stream = GetBodyStream();
    if (!stream) return;
    const auto fail = [this](DWORD code) {
        // Swapping with an empty vector releases the memory, which clear() would not do.
        std::vector<uint8_t>().swap(body_);
        SetLastError(code);
        connection_->OnError();
    };
    // The body grows as data arrives: an announced length sizes nothing up front.
    const int64_t announced = HasContentLength() ? GetContentLength() : -1;
    // An announced 20,000,000 bytes is refused before any read, as the bound is 16,777,216. A
    // reply without a length is caught in the loop below.
    if (announced > 0 && static_cast<uint64_t>(announced) > kMaxBodySize)
        return fail(ERROR_FILE_TOO_LARGE);
    uint8_t chunk[kChunk];
    try {
        for (;;) {
            uint64_t got = 0;
            const bool ok = ReadFull(stream, chunk, kChunk, got);
            // The unfinished chunk is dropped, but earlier chunks stay in the body.
            if (!ok) return;
            if (body_.size() + got > kMaxBodySize) return fail(ERROR_FILE_TOO_LARGE);
            body_.insert(body_.end(), chunk, chunk + got);
            // A short chunk means the end: 3000 bytes arrive as 1024, 1024 and 952. A body of 2048
            // needs a third round that gets 0.
            if (got < kChunk) break;
        }
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // A reply cut short of its announced length is a failed read, not a whole body.
    if (announced > 0 && static_cast<uint64_t>(announced) > body_.size() &&
        connection_->GetState() == 1) {
        // With 5000 announced and 3000 received the connection fails, yet the 3000 bytes stay
        // readable. The state test above keeps an earlier failure's text from being replaced.
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        connection_->OnError();
    }
}

const std::vector<uint8_t>& Response::GetBody() const {
    ReadBody();
    return body_;
}

String Response::GetBodyText() const {
    if (textRead_) return text_;
    ReadBody();
    textRead_ = true;
    String charset = GetCharset();
    if (charset.IsEmpty()) charset = L"UTF-8";
    try {
        WexoUtils::TextStreamReader reader(
            WexoUtils::MemStream::CreateOnBytes(body_.data(), body_.size()), charset);
        text_ = reader.ReadToEnd();
    } catch (const std::bad_alloc&) {
        // The empty text is kept as the result, since textRead_ is already set.
        text_ = String();
        if (connection_ && connection_->GetState() == 1) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            connection_->OnError();
        }
    }
    return text_;
}

Stream::Stream(std::shared_ptr<Connection> connection, uint64_t size)
    : connection_(std::move(connection)), size_(size) {}

HRESULT Stream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    uint64_t read = 0;
    if (!connection_->Read(pv, cb, &read, position_, size_)) {
        // The text is worked out again from the last error as it is now.
        connection_->OnError();
        SetLastErrorMessage(connection_->GetErrorText());
        return E_FAIL;
    }
    // Only a successful read moves the position. One that yields no bytes still returns S_OK, so
    // the count tells the end, not the code.
    position_ += read;
    if (pcbRead) *pcbRead = static_cast<ULONG>(read);
    return S_OK;
}

HRESULT Stream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
    // At position 1024, SET to 1024 or CUR by 0 succeeds, which lets callers ask for the position.
    // SET to 0 is refused, and so is any seek from the end.
    const bool here =
        (dwOrigin == STREAM_SEEK_SET && static_cast<uint64_t>(dlibMove.QuadPart) == position_) ||
        (dwOrigin == STREAM_SEEK_CUR && dlibMove.QuadPart == 0);
    if (!here) return STG_E_INVALIDFUNCTION;
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
}

HRESULT Stream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    const HRESULT hr = StreamBase::Stat(pstatstg, grfStatFlag);
    if (FAILED(hr)) return hr;
    pstatstg->type = STGTY_STREAM;
    // This is 0 when the reply announced no length, so it does not prove an empty body.
    pstatstg->cbSize.QuadPart = size_;
    pstatstg->grfMode = STGM_SIMPLE;
    return hr;
}

bool ReadJsonResponse(const Response& response, WexoUtils::Any& json, String* errorText,
                      const ErrorReader& reader) {
    const auto& connection = response.GetConnection();
    if (!connection || connection->GetState() == 2) {
        if (errorText) *errorText = response.GetErrorText();
        return false;
    }
    String text;
    // For other media types the body is not read and text stays empty.
    if (IsJsonOrText(response.GetMediaType())) text = response.GetBodyText();
    // Reading may have found the reply cut short.
    if (connection->GetState() == 2) {
        if (errorText) *errorText = response.GetErrorText();
        return false;
    }
    // Asked after the body was read, because reading can change the connection's state.
    const bool success = response.IsSuccess();
    if (!success && text.IsEmpty()) {
        if (errorText) *errorText = response.GetErrorText();
        return false;
    }
    int position = 0;
    bool parsed = false;
    try {
        parsed = Json::Parse(text, position, json);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        connection->OnError();
        if (errorText) *errorText = response.GetErrorText();
        return false;
    }
    if (!parsed) {
        // This also covers an error status with unparsable text: a 404 saying "Not found" in
        // text/plain reports the parse error, not the status.
        if (errorText) *errorText = Json::FormatParseError(text, position);
        return false;
    }
    // On success *errorText is left as the caller had it.
    if (success) return true;
    if (errorText) {
        String message;
        if (reader) message = reader(json);
        *errorText = message.IsEmpty() ? response.GetErrorText() : message;
    }
    return false;
}

Response Get(const String& url, uint16_t language, uint64_t timeout) {
    Request request(url, L"GET");
    // Timeout and language go to the connection before Send opens it.
    request.GetConnection()->SetTimeout(timeout);
    request.GetConnection()->SetLanguage(language);
    return request.Send();
}

Response Post(const String& url, WexoUtils::Memory::Buffer data, const wchar_t* contentType,
              uint16_t language, uint64_t timeout) {
    Request request(url, L"POST");
    request.GetConnection()->SetTimeout(timeout);
    request.SetContentType(contentType ? contentType : L"application/octet-stream");
    request.GetConnection()->SetLanguage(language);
    auto* container = new WexoUtils::DataContainer::MemBuffer();
    *container->GetBuffer() = data;
    request.SetBody(WexoUtils::MemStream::CreateOnContainer(container));
    // The response shares the connection, so it stays usable after the local request is gone.
    return request.Send();
}

}  // namespace WexoWeb::Http
