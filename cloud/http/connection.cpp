/*
 * Carries out one HTTP exchange through WinINet. Open builds the session, connection and request
 * handles and the header text, Write gathers the body in memory, and Send transmits both in one
 * call; after that the status, the response headers and the data can be fetched. The order is kept
 * through request_ and state_, which is 1 after a successful Send and 2 after a failure. Failures
 * that end the exchange go through OnError, which turns the thread's last error into errorText_
 * and closes the handles. WinINet is reached through Api(), so another implementation can be put
 * in its place.
 */
#include "cloud/http/connection.h"

#include <cwchar>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "foundation/io/url.h"
#include "foundation/strings/string_utils.h"
#include "foundation/text/conversions.h"

namespace WexoWeb::Http {

// The connection receives shared ownership of the transport, which therefore lives at least as
// long as the connection holds it. The transport must itself be owned by a shared_ptr, or
// shared_from_this has nothing to share.
std::shared_ptr<Connection> Platform::Transport::CreateConnection(const String& url,
                                                                  const String& verb,
                                                                  const String& userAgent,
                                                                  const String& referrer) {
    return std::make_shared<WinINet::Connection>(shared_from_this(), url, verb, userAgent,
                                                 referrer);
}

// Just stores the request's parts; the URL is not taken apart until Open, so a malformed one goes
// unnoticed here.
Platform::ConnectionBase::ConnectionBase(std::shared_ptr<Http::Transport> transport,
                                         const String& url, const String& verb,
                                         const String& userAgent, const String& referrer)
    : transport_(std::move(transport)),
      url_(url),
      verb_(verb),
      userAgent_(userAgent),
      referrer_(referrer) {}

namespace WinINet {

// Null selects the real WinINet. The pointer is not owned: whoever sets it must keep the object
// alive for as long as a connection may still make calls, including the closing of handles in the
// destructor.
std::atomic<IPlatformAPI*> g_pPlatformAPIOverride{nullptr};

Win32PlatformAPI& Win32PlatformAPI::Instance() {
    // Created on first use, and safely so when several threads come here at once.
    static Win32PlatformAPI instance;
    return instance;
}

HINTERNET Win32PlatformAPI::InternetOpenW(const wchar_t* agent, DWORD accessType,
                                          const wchar_t* proxy, const wchar_t* proxyBypass,
                                          DWORD flags) {
    // In these forwarders the leading :: is essential: without it the name would mean the member
    // function, which would then call itself without end. Nothing may follow the real call that
    // could change the last error, since callers read it right afterwards.
    return ::InternetOpenW(agent, accessType, proxy, proxyBypass, flags);
}
BOOL Win32PlatformAPI::InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer,
                                          DWORD length) {
    return ::InternetSetOptionW(handle, option, buffer, length);
}
HINTERNET Win32PlatformAPI::InternetConnectW(HINTERNET internet, const wchar_t* server,
                                             INTERNET_PORT port, const wchar_t* userName,
                                             const wchar_t* password, DWORD service, DWORD flags,
                                             DWORD_PTR context) {
    return ::InternetConnectW(internet, server, port, userName, password, service, flags, context);
}
HINTERNET Win32PlatformAPI::HttpOpenRequestW(HINTERNET connect, const wchar_t* verb,
                                             const wchar_t* objectName, const wchar_t* version,
                                             const wchar_t* referrer, const wchar_t** acceptTypes,
                                             DWORD flags, DWORD_PTR context) {
    return ::HttpOpenRequestW(connect, verb, objectName, version, referrer, acceptTypes, flags,
                              context);
}
BOOL Win32PlatformAPI::HttpSendRequestW(HINTERNET request, const wchar_t* headers,
                                        DWORD headersLength, void* body, DWORD bodyLength) {
    // The header length is counted in characters, the body length in bytes.
    return ::HttpSendRequestW(request, headers, headersLength, body, bodyLength);
}
DWORD Win32PlatformAPI::InternetErrorDlg(HWND window, HINTERNET request, DWORD error, DWORD flags,
                                         void** data) {
    return ::InternetErrorDlg(window, request, error, flags, data);
}
BOOL Win32PlatformAPI::HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer,
                                      DWORD* bufferLength, DWORD* index) {
    // Buffer lengths are in bytes here, even for text, whereas InternetGetLastResponseInfoW counts
    // characters.
    return ::HttpQueryInfoW(request, infoLevel, buffer, bufferLength, index);
}
BOOL Win32PlatformAPI::InternetReadFile(HINTERNET request, void* buffer, DWORD toRead,
                                        DWORD* read) {
    return ::InternetReadFile(request, buffer, toRead, read);
}
BOOL Win32PlatformAPI::InternetCloseHandle(HINTERNET handle) {
    return ::InternetCloseHandle(handle);
}
BOOL Win32PlatformAPI::InternetGetLastResponseInfoW(DWORD* error, wchar_t* buffer,
                                                    DWORD* bufferLength) {
    return ::InternetGetLastResponseInfoW(error, buffer, bufferLength);
}
BOOL Win32PlatformAPI::InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer,
                                            DWORD* length) {
    return ::InternetQueryOptionW(handle, option, buffer, length);
}

namespace {

// The hook is read anew before every call, so a replacement takes effect at the next one.
IPlatformAPI& Api() {
    // Loaded once into a local, so that the test and the use see the same pointer even if another
    // thread changes the hook in between.
    IPlatformAPI* api = g_pPlatformAPIOverride.load(std::memory_order_acquire);
    return api ? *api : Win32PlatformAPI::Instance();
}

bool EqualNoCase(const String& a, const wchar_t* b) {
    return a.GetLength() == static_cast<int32_t>(std::wcslen(b)) && a.CompareNoCase(b) == 0;
}

const wchar_t* NullIfEmpty(const String& text) {
    // The pointer refers to the string's own buffer, so it is valid only while text exists and
    // stays unchanged.
    return text.IsEmpty() ? nullptr : text.GetString();
}

// The path as the URL spells it, escapes kept, so that an escaped '?', '#' or '/' inside a name
// stays part of the name on the wire.
String RawPath(const String& url) {
    const std::wstring_view text(url.GetString(), url.GetLength());
    const std::size_t scheme = text.find(L"://");
    if (scheme == std::wstring_view::npos) return WexoUtils::Url::GetPath(url);
    std::wstring_view rest = text.substr(scheme + 3);
    const std::size_t pathStart = rest.find_first_of(L"/?#");
    if (pathStart == std::wstring_view::npos || rest[pathStart] != L'/') return String();
    rest.remove_prefix(pathStart);
    rest = rest.substr(0, rest.find_first_of(L"?#"));
    return String(rest.data(), static_cast<int32_t>(rest.size()));
}

// The host as the URL spells it, for URLs the URL parser refuses (a raw blank or non-ASCII
// character in the path): the authority without user information and port.
String RawHost(const String& url) {
    const std::wstring_view text(url.GetString(), url.GetLength());
    const std::size_t scheme = text.find(L"://");
    if (scheme == std::wstring_view::npos) return String();
    std::wstring_view authority = text.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of(L"/?#"));
    // Searching for the last '@' copes with one inside the password: user:p@ss@host:8080 leaves
    // host:8080, and the port is cut off below.
    if (const std::size_t at = authority.rfind(L'@'); at != std::wstring_view::npos)
        authority.remove_prefix(at + 1);
    // An IPv6 address has colons of its own, so it is taken from between the brackets: [::1]:8080
    // gives ::1. Without a closing bracket the host is empty.
    if (!authority.empty() && authority[0] == L'[') {
        const std::size_t close = authority.find(L']');
        authority =
            close == std::wstring_view::npos ? std::wstring_view() : authority.substr(1, close - 1);
    } else {
        authority = authority.substr(0, authority.find(L':'));
    }
    return String(authority.data(), static_cast<int32_t>(authority.size()));
}

constexpr wchar_t kBlanks[] = L" \r\n\t";

bool HasLineBreak(const String& text) {
    // The view covers the full stored length, so a line break behind an embedded null character is
    // found too.
    const std::wstring_view view(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    return view.find_first_of(L"\r\n") != std::wstring_view::npos;
}

}  // namespace

Connection::~Connection() { Close(); }

// Prepares the request without sending it. Call it once per object: headerBlock_ is appended to
// and the handle members are overwritten. On failure OnError has already closed whatever was
// opened.
bool Connection::Open(HeaderList headers) {
    // A line break inside a name or value would start a header of the caller's text's making.
    for (const auto& [name, value] : headers) {
        if (HasLineBreak(name) || HasLineBreak(value)) {
            // OnError takes its message from the last error, so the code must be set before the
            // call.
            SetLastError(ERROR_HTTP_INVALID_HEADER);
            OnError();
            return false;
        }
    }
    internet_ = Api().InternetOpenW(userAgent_, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!internet_) {
        OnError();
        return false;
    }
    // A timeout_ of 0 leaves WinINet's own limits in place.
    if (timeout_ != 0) {
        // 0 ms would mean no limit: a shorter time-out is 1 ms, a longer one than a DWORD holds
        // the longest; negative values keep their DWORD form.
        const int64_t signedMs = static_cast<int64_t>(timeout_) / 10000;
        // timeout_ counts 10,000 units to the millisecond: 300,000,000 gives 30,000 ms, while
        // 5,000 divides to 0 and is raised to 1.
        const DWORD ms = signedMs == 0 ? 1
                         : signedMs > static_cast<int64_t>(std::numeric_limits<DWORD>::max())
                             ? std::numeric_limits<DWORD>::max()
                             : static_cast<DWORD>(signedMs);
        // Set on the session handle before the others are made, because the connection and request
        // handles inherit its options. The results are not checked; an option that cannot be set
        // does not stop the request.
        for (DWORD option : {INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_CONNECT_TIMEOUT}) {
            DWORD value = ms;
            Api().InternetSetOptionW(internet_, option, &value, sizeof value);
        }
    }

    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE;
    const String scheme = WexoUtils::Url::GetScheme(url_);
    const bool secure = scheme.GetLength() == 5 && EqualNoCase(scheme, L"https");
    if (secure) flags |= INTERNET_FLAG_SECURE;

    wchar_t portText[2084] = {};
    DWORD portLength = 2084;
    int port = 0;
    if (SUCCEEDED(UrlGetPartW(url_, portText, &portLength, URL_PART_PORT, 0)))
        port = WexoUtils::String::IntFromString(String(portText));
    // port is still 0 when UrlGetPartW fails, and the scheme then decides: 443 for https, 80
    // otherwise.
    if (port == 0) port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;

    const String user = WexoUtils::Url::GetUserName(url_);
    const String password = WexoUtils::Url::GetPassword(url_);
    String host = WexoUtils::Url::GetHostName(url_);
    if (host.IsEmpty()) host = RawHost(url_);
    String object = RawPath(url_);
    if (object.IsEmpty()) object = L"/";
    object += WexoUtils::Url::GetQuery(url_);

    connect_ =
        Api().InternetConnectW(internet_, host, static_cast<INTERNET_PORT>(port), NullIfEmpty(user),
                               NullIfEmpty(password), INTERNET_SERVICE_HTTP, 0, 0);
    if (!connect_) {
        OnError();
        return false;
    }

    String accept = L"*/*";
    for (const auto& [name, value] : headers) {
        // Accept is passed separately, as a list of types, and if it is given twice the last one
        // counts. Content-Length is dropped because WinINet derives it from the body size given to
        // HttpSendRequestW. The other headers become lines such as "X-Id: 7" with a line break at
        // the end.
        if (EqualNoCase(name, L"Accept")) {
            accept = value;
        } else if (!EqualNoCase(name, L"Content-Length")) {
            headerBlock_ += name;
            headerBlock_ += L": ";
            headerBlock_ += value;
            headerBlock_ += L"\r\n";
        }
    }
    const auto acceptTypes = WexoUtils::String::Split(accept, L',', true, true);
    std::vector<const wchar_t*> acceptArray;
    // The array holds pointers into the strings of acceptTypes, which must therefore stay alive
    // and unchanged until HttpOpenRequestW returns. Looping by reference matters: pointers into
    // copies would dangle.
    for (const String& type : acceptTypes) acceptArray.push_back(type.GetString());
    // The list has no count; a null pointer marks its end.
    acceptArray.push_back(nullptr);

    // Keep-alive and redirect settings are fixed when the request handle is created, so changing
    // them after Open has no effect.
    if (keepConnection_) flags |= INTERNET_FLAG_KEEP_CONNECTION;
    if (!allowRedirect_) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    request_ = Api().HttpOpenRequestW(connect_, verb_, object, L"HTTP/1.1", NullIfEmpty(referrer_),
                                      acceptArray.data(), flags, 0);
    if (!request_) {
        OnError();
        return false;
    }
    return true;
}

// Appends to body_ and transmits nothing; Send passes on what has been gathered by then. sentSoFar
// and total serve just the progress callback.
bool Connection::Write(const void* data, uint64_t size, uint64_t* written, uint64_t sentSoFar,
                       uint64_t total) {
    if (written) *written = 0;
    if (!request_) return false;
    if (size == 0) return true;
    // A refusal by the callback is not an error: the call returns true with *written at 0, which
    // is how the caller can tell.
    if (sendCallback_ && !sendCallback_.Run(sentSoFar, total)) return true;
    // The body goes over as one 32-bit count: a longer one would be cut.
    if (size > std::numeric_limits<DWORD>::max() - body_.size()) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        OnError();
        return false;
    }
    try {
        const auto* bytes = static_cast<const uint8_t*>(data);
        body_.insert(body_.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        OnError();
        return false;
    }
    if (written) *written = size;
    return true;
}

bool Connection::Send() {
    // One send per connection. A further call fails and, through OnError, also closes the handles
    // of the exchange that is under way.
    if (state_ != 0) {
        OnError();
        return false;
    }
    bool sent;
    DWORD result = ERROR_SUCCESS;
    for (;;) {
        // body_ is kept after the call, because a retry has to send the same bytes again.
        sent = Api().HttpSendRequestW(
            request_, headerBlock_, static_cast<DWORD>(headerBlock_.GetLength()),
            body_.empty() ? nullptr : body_.data(), static_cast<DWORD>(body_.size()));
        if (sent) break;
        const DWORD code = GetLastError();
        // No desktop window exists here; the dialog has no owner.
        result = Api().InternetErrorDlg(nullptr, request_, code,
                                        FLAGS_ERROR_UI_FILTER_FOR_ERRORS |
                                            FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                            FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                                        nullptr);
        if (result != ERROR_INTERNET_FORCE_RETRY) break;
    }
    // The dialog's answer, not the code of the failed send, becomes the last error from which
    // OnError makes its message.
    SetLastError(sent ? ERROR_SUCCESS : result);
    state_ = 1;
    if (!sent) {
        OnError();
        return false;
    }
    return true;
}

int32_t Connection::GetStatusCode() {
    if (state_ != 1) return -1;
    DWORD status = 0;
    DWORD length = sizeof status;
    // HTTP_QUERY_FLAG_NUMBER makes WinINet deliver a DWORD instead of digits, so the four bytes of
    // status are enough. A failed query returns -1 and leaves the connection open.
    if (!Api().HttpQueryInfoW(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                              &length, nullptr))
        return -1;
    return static_cast<int32_t>(status);
}

String Connection::GetStatusText() {
    if (state_ != 1) return String();
    std::vector<wchar_t> buffer(100);
    // 100 wide characters of two bytes each; the call expects bytes.
    DWORD length = 200;
    if (!Api().HttpQueryInfoW(request_, HTTP_QUERY_STATUS_TEXT, buffer.data(), &length, nullptr)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return String();
        // length now holds the bytes needed: 300 bytes give 150 characters, plus one to spare.
        buffer.assign(length / sizeof(wchar_t) + 1, 0);
        length = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        if (!Api().HttpQueryInfoW(request_, HTTP_QUERY_STATUS_TEXT, buffer.data(), &length,
                                  nullptr))
            return String();
    }
    // On success length is in bytes without the terminator, so "OK" comes back as 4 and gives 2
    // characters.
    const std::size_t chars = std::min<std::size_t>(length / sizeof(wchar_t), buffer.size());
    return String(buffer.data(), static_cast<int32_t>(chars));
}

HeaderList Connection::GetResponseHeaders() {
    HeaderList headers;
    if (state_ != 1) return headers;
    DWORD length = 0;
    // A call without a buffer is meant to fail with ERROR_INSUFFICIENT_BUFFER and report the size.
    // Success or another error means there is nothing to fetch.
    if (Api().HttpQueryInfoW(request_, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &length, nullptr) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return headers;
    std::vector<wchar_t> buffer(length / sizeof(wchar_t) + 1, 0);
    length = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (!Api().HttpQueryInfoW(request_, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length,
                              nullptr))
        return headers;
    const std::size_t chars = std::min<std::size_t>(length / sizeof(wchar_t), buffer.size());
    String raw(buffer.data(), static_cast<int32_t>(chars));
    // Split takes a single character as separator, so the two-character line ends are reduced
    // first.
    raw.Replace(L"\r\n", L"\n");
    for (const String& line : WexoUtils::String::Split(raw, L'\n', false, true)) {
        auto [name, value] = WexoUtils::String::SplitAtFirst(line, L':', false);
        if (value.IsEmpty()) continue;
        name.Trim(kBlanks);
        value.Trim(kBlanks);
        headers.emplace_back(std::move(name), std::move(value));
    }
    return headers;
}

bool Connection::Read(void* buffer, uint64_t size, uint64_t* read, uint64_t receivedSoFar,
                      uint64_t total) {
    if (!request_) {
        if (read) *read = 0;
        return false;
    }
    if (size == 0) {
        if (read) *read = 0;
        return true;
    }
    // A refusal by the callback looks just like the end of the data, true with 0 bytes, so a
    // caller that must tell them apart has to remember the refusal itself.
    if (receiveCallback_ && !receiveCallback_.Run(receivedSoFar, total)) {
        if (read) *read = 0;
        return true;
    }
    DWORD got = 0;
    // WinINet takes a 32-bit count, so a larger request is cut down. Callers should go by *read
    // and continue until it is 0.
    const DWORD ask = size > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max()
                                                               : static_cast<DWORD>(size);
    if (!Api().InternetReadFile(request_, buffer, ask, &got)) {
        // A failed read ends the exchange: the handles are closed, and the status and headers can
        // no longer be queried.
        OnError();
        return false;
    }
    if (read) *read = got;
    return true;
}

void Connection::Close() {
    // Closes in the reverse order of creation, so that no handle outlives the one it was made
    // from. Setting each to null makes a second call harmless, as when the destructor follows
    // OnError.
    for (HINTERNET* handle : {&request_, &connect_, &internet_}) {
        if (*handle) Api().InternetCloseHandle(*handle);
        *handle = nullptr;
    }
}

void Connection::OnError() {
    // Must come first, since the calls below can change the last error.
    const DWORD code = GetLastError();
    if (code != ERROR_INTERNET_EXTENDED_ERROR) {
        errorText_ = WexoUtils::GetSystemErrorMessage(code, L"WININET.DLL", language_);
    } else {
        // With this code the explanation is a text held by WinINet, not a system message. The
        // length counts characters here, and the second attempt adds one for the terminator.
        std::vector<wchar_t> buffer(1024, 0);
        DWORD error = 0;
        DWORD length = static_cast<DWORD>(buffer.size());
        bool ok = Api().InternetGetLastResponseInfoW(&error, buffer.data(), &length);
        if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            buffer.assign(static_cast<std::size_t>(length) + 1, 0);
            length = static_cast<DWORD>(buffer.size());
            ok = Api().InternetGetLastResponseInfoW(&error, buffer.data(), &length);
        }
        // Guarantees a terminator, because the String below is built up to the first null
        // character.
        buffer.back() = 0;
        errorText_ = ok ? String(buffer.data()) : String();
    }
    errorText_.TrimRight(kBlanks);
    errorText_.TrimLeft(kBlanks);
    Close();
    // Set for good: nothing here leads back from 2, so Send refuses and the status and header
    // queries return their empty results.
    state_ = 2;
}

}  // namespace WinINet

}  // namespace WexoWeb::Http
