/*
 * Offers WinINet-style HTTP calls on top of libcurl. A session handle leads to a connection handle
 * and that to a request handle, each taking a copy of its parent's settings; live handles sit in
 * one locked set against which incoming handles are checked. Sending a request builds a curl
 * transfer and runs it on the calling thread until the final headers are in. Reading then drains a
 * buffer and runs the transfer further when the buffer is empty. Callers must therefore send
 * before they query or read, and close each handle they open. Failures are reported through the
 * last error, with curl's text kept per thread where no code fits.
 */
#include "platform/win/wininet.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/win/utf8.h"

namespace {

using Clock = std::chrono::steady_clock;

// The body waiting for the reader; past this the transfer pauses.
constexpr std::size_t kBodyHighWater = 256 * 1024;
// What the original waits when no time-out is set.
constexpr DWORD kDefaultConnectTimeout = 60'000;
constexpr DWORD kDefaultTransferTimeout = 30'000;

// curl wants its global setup finished before other use, and call_once makes threads that arrive
// together wait for it.
void EnsureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Null and empty text give the same result, so a caller that must tell them apart keeps its own
// flag, as the referrer does.
std::string Utf8(const wchar_t* text) {
    return text ? Platform::Win32::WideToUtf8(text) : std::string();
}

// Folds A to Z by hand, so the result does not depend on the locale; other bytes must match
// exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Keeps the text of the latest extended failure on this thread; later successes do not clear it.
thread_local std::wstring t_lastResponseInfo;

// Fails with ERROR_INTERNET_EXTENDED_ERROR and the text as the last response info.
BOOL FailExtended(const std::string& text) {
    t_lastResponseInfo = Platform::Win32::Utf8ToWide(text);
    SetLastError(ERROR_INTERNET_EXTENDED_ERROR);
    return FALSE;
}

// Returns FALSE so that a caller can set the code and leave in one statement.
BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

enum class Kind { Internet, Connect, Request };

// What a child handle inherits from its parent when it is made.
struct Settings {
    std::string agent;
    DWORD connectTimeout = kDefaultConnectTimeout;
    // Sending uses the larger of these two and reading uses the receive time-out alone. A value of
    // 0 turns the limit off in Pump.
    DWORD sendTimeout = kDefaultTransferTimeout;
    DWORD receiveTimeout = kDefaultTransferTimeout;
    // Empty means that curl's own certificate store is used.
    std::string caFile;
    std::string host;
    // 0 stands for "not given" and is replaced when a request is opened, because the default
    // depends on the request's secure flag.
    INTERNET_PORT port = 0;
    std::string user;
    std::string password;
};

// Base of the three handle kinds. Sessions and connections are plain Handle objects, and
// Kind::Request must be used for RequestHandle alone, since Lookup casts on the strength of it.
// The destructor is virtual because closing deletes through this type.
struct Handle {
    explicit Handle(Kind k, Settings s) : kind(k), settings(std::move(s)) {}
    virtual ~Handle() = default;
    Kind kind;
    Settings settings;
};

// One exchange: a curl easy handle driven by its own multi handle on the caller's thread.
struct RequestHandle final : Handle {
    RequestHandle(Settings s) : Handle(Kind::Request, std::move(s)) {}
    // The order matters: curl wants the easy handle taken out of the multi handle before either is
    // cleaned up, and the header list must outlast the easy handle that points to it. Members are
    // still null if the request was never sent.
    ~RequestHandle() override {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headerList);
    }

    std::string verb;
    std::string target;
    std::string referrer;
    bool hasReferrer = false;
    std::vector<std::string> accept;
    DWORD flags = 0;

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    // curl holds a pointer to this buffer, and its callbacks hold one to the whole object, so a
    // request must stay at one address once it is set up.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // started is set once and bars a second send. headersDone opens the way for queries and reads,
    // and finished means that the transfer will not be run again, whether it succeeded or failed.
    bool started = false;
    bool headersDone = false;
    bool finished = false;
    CURLcode result = CURLE_OK;
    // Set by OnBody when the buffer is full and cleared by InternetReadFile when the reader has
    // caught up.
    bool paused = false;

    // The header block being received, and the final one.
    std::string block;
    // Stays 0 if the status line holds no number.
    long blockStatus = 0;
    std::string blockReason;
    bool blockHasLocation = false;
    std::string blockLocation;
    std::string rawHeaders;
    long status = 0;
    std::string reason;

    std::string body;
    // Bytes before this offset have been handed to the reader; the ones after it are still owed.
    std::size_t bodyOffset = 0;

    bool hasBody = false;
    // A redirect ended the transfer: one that would not carry the request whole became the final
    // reply, or one from https to http was refused.
    bool stoppedAtRedirect = false;
    bool downgrade = false;

    Clock::time_point lastActivity;
    // -1 means that no progress has been reported yet. With upTotal at 0 it also keeps Pump from
    // believing that the request is fully sent before curl has said so.
    curl_off_t lastDown = -1, lastUp = -1, upTotal = 0;
    // Bytes moved either way, and the pace window: time spent waiting on the transfer and the
    // bytes moved when the window began.
    curl_off_t moved = 0;
    curl_off_t windowMoved = 0;
    Clock::duration windowWaited{};
    bool timedOut = false;
    bool oversized = false;

    bool FollowsRedirects() const { return !(flags & INTERNET_FLAG_NO_AUTO_REDIRECT); }
    // curl sends the verb and body again for 307 and 308; for 301, 302 and 303 it drops the body
    // and keeps a custom verb, so only a bodiless GET or HEAD keeps its meaning there.
    bool RedirectKeepsRequest(long status) const {
        // A GET without a body is followed on 302, a DELETE is not; both are followed on 307.
        return status == 307 || status == 308 || (!hasBody && (verb == "GET" || verb == "HEAD"));
    }
    std::size_t Buffered() const { return body.size() - bodyOffset; }
};

// Guards the set and the kind check, not the contents of a handle. A handle must therefore not be
// closed on one thread while another is still using it.
std::mutex g_handlesLock;
// Callers hold g_handlesLock while they use the set.
std::unordered_set<Handle*>& Handles() {
    static std::unordered_set<Handle*> handles;
    return handles;
}

// Takes the handle over: from here on it belongs to the set until InternetCloseHandle deletes it.
// It goes out as a Handle pointer, the type that later calls cast it back to.
HINTERNET Register(std::unique_ptr<Handle> handle) {
    std::lock_guard lock(g_handlesLock);
    Handle* raw = handle.release();
    Handles().insert(raw);
    SetLastError(ERROR_SUCCESS);
    return raw;
}

// The live handle of that kind, or null with the last error set.
template <class T = Handle>
T* Lookup(HINTERNET handle, Kind kind) {
    std::lock_guard lock(g_handlesLock);
    // The value is compared as a pointer and not followed until it is found in the set, so null or
    // an arbitrary value ends here without touching memory.
    const auto where = Handles().find(static_cast<Handle*>(handle));
    if (where == Handles().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((*where)->kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    // The kind check above is what makes this cast valid.
    return static_cast<T*>(*where);
}

// A request target carries only visible ASCII without the characters a URL may not hold.
std::string EscapeTarget(const std::string& object) {
    static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : object) {
        // A fragment belongs to the client and is not part of a request target.
        if (c == '#') break;
        // A percent sign passes unchanged, so text that is already escaped is not escaped twice.
        // "a b" becomes "/a%20b". The byte is unsigned so that the shift below gives an index from
        // 0 to 15.
        if (c <= 0x20 || c >= 0x7f ||
            kUnsafe.find(static_cast<char>(c)) != std::string_view::npos) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
    return out;
}

// Strips CR and LF too, so a raw header line loses its ending along with the blanks.
std::string Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The scheme of a Location value in lower case; empty for a relative reference.
std::string SchemeOf(std::string_view location) {
    std::string scheme;
    for (char c : location) {
        if (c == ':') return scheme;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(other && !scheme.empty())) return std::string();
        scheme += static_cast<char>(letter && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return std::string();
}

// Whether the reply being received came over https, after any redirects so far.
bool IsSecure(CURL* easy) {
    // Stays null if curl has no URL to report, which counts as not secure.
    const char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    return url && SchemeOf(url) == "https";
}

// curl hands over one header line at a time, across interim replies and redirects. Lines gather in
// a block that a status line starts afresh, and the blank line at its end decides whether the
// block is the final reply. Returning less than the size given makes curl abort the transfer,
// which is used on purpose in two places.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<RequestHandle*>(user);
    const std::string_view line(data, size * count);
    r->lastActivity = Clock::now();
    r->moved += static_cast<curl_off_t>(line.size());
    // A new reply begins, so nothing of the previous one, least of all its Location, may carry
    // over.
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        r->block.clear();
        r->blockHasLocation = false;
        r->blockLocation.clear();
        r->blockStatus = 0;
        r->blockReason.clear();
        // "HTTP/1.1 200 Reason phrase"
        const std::size_t first = line.find(' ');
        if (first != std::string_view::npos) {
            std::string_view rest = line.substr(first + 1);
            std::size_t digits = 0;
            // Takes at most three digits: "200" builds up as 2, 20, 200. Unless a space follows
            // them, the reason stays empty.
            while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
                r->blockStatus = r->blockStatus * 10 + (rest[digits++] - '0');
            if (digits < rest.size() && rest[digits] == ' ')
                r->blockReason = Trim(rest.substr(digits + 1));
        }
    } else if (line != "\r\n" && line != "\n") {
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            EqualNoCase(Trim(line.substr(0, colon)), "location")) {
            // If the header is repeated, the last value counts.
            r->blockHasLocation = true;
            r->blockLocation = Trim(line.substr(colon + 1));
        }
    }
    // Appended after the status line check has emptied the block, so the block holds its own
    // status line and, at the end, the blank line.
    r->block.append(line);
    if (line == "\r\n" || line == "\n") {
        const long s = r->blockStatus;
        const bool redirect = (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) &&
                              r->blockHasLocation && r->FollowsRedirects();
        // A relative Location has no scheme and stays on https, so it passes. The address compared
        // is the current one, so a second hop is judged by where the first one led.
        if (redirect && IsSecure(r->easy) && SchemeOf(r->blockLocation) == "http") {
            // Whatever the request carries (a token form, a secret) must not go out in clear.
            r->downgrade = true;
            return 0;
        }
        const bool followed = redirect && r->RedirectKeepsRequest(s);
        // Interim replies below 200 and redirects that curl will follow are passed over, and the
        // next block is awaited. A redirect status without a Location is taken as final. A POST
        // answered by 302 with a Location is final too, and ends the transfer just below.
        if (s >= 200 && !followed) {
            r->rawHeaders = r->block;
            r->status = s;
            r->reason = r->blockReason;
            r->headersDone = true;
            // Ending the transfer here keeps curl from following it; the reply's body is lost.
            if (redirect) {
                r->stoppedAtRedirect = true;
                return 0;
            }
        }
    }
    return size * count;
}

// Takes body bytes into the buffer, or pauses the transfer if the reader is behind.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<RequestHandle*>(user);
    // Tested before the data is added, so the buffer can pass the mark by one delivery. Nothing is
    // taken when pausing, because curl delivers the same bytes again once it resumes.
    if (r->Buffered() >= kBodyHighWater) {
        r->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Once everything has been read the storage is reused from the start; otherwise a long body
    // would stay in memory whole.
    if (r->bodyOffset == r->body.size()) {
        r->body.clear();
        r->bodyOffset = 0;
    }
    r->body.append(data, size * count);
    r->lastActivity = Clock::now();
    return size * count;
}

// curl calls this often, even when nothing moves, so only changed counts are treated as activity.
// A return value of 0 lets the transfer go on.
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t upTotal, curl_off_t up) {
    auto* r = static_cast<RequestHandle*>(user);
    r->upTotal = upTotal;
    if (down != r->lastDown || up != r->lastUp) {
        // The counts start again at 0 for each redirected request.
        const auto grown = [](curl_off_t now, curl_off_t before) {
            // From 500 to 700 adds 200. A drop from 500 to 40 means a new request, which adds 40,
            // and so does a first report of 40 after the initial -1.
            return before >= 0 && now >= before ? now - before : now;
        };
        r->moved += grown(down, r->lastDown) + grown(up, r->lastUp);
        r->lastDown = down;
        r->lastUp = up;
        r->lastActivity = Clock::now();
    }
    return 0;
}

// curl reports a failed verification with a single code, so the reason is looked for in its text.
// That wording comes from the TLS library; text that matches nothing is reported as an untrusted
// authority.
DWORD CertificateError(const char* text) {
    const std::string_view t(text);
    if (t.find("expired") != std::string_view::npos ||
        t.find("not yet valid") != std::string_view::npos)
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    if (t.find("subject name") != std::string_view::npos ||
        t.find("does not match") != std::string_view::npos)
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    return ERROR_INTERNET_INVALID_CA;
}

// The WinINet code of a failed transfer; the text of codes without one becomes the last response
// info.
BOOL FailTransfer(RequestHandle& r) {
    // The two verdicts reached here come before curl's code: for a refused downgrade curl knows
    // only that a callback stopped the transfer.
    if (r.timedOut) return Fail(ERROR_INTERNET_TIMEOUT);
    if (r.downgrade) return Fail(ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
    // The buffer may be empty even after a failure, in which case the general text for the code is
    // used.
    const char* text = r.errorBuffer[0] ? r.errorBuffer : curl_easy_strerror(r.result);
    switch (r.result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Fail(ERROR_INTERNET_NAME_NOT_RESOLVED);
        case CURLE_COULDNT_CONNECT:
            return Fail(ERROR_INTERNET_CANNOT_CONNECT);
        case CURLE_OPERATION_TIMEDOUT:
            return Fail(ERROR_INTERNET_TIMEOUT);
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return Fail(ERROR_INTERNET_CONNECTION_RESET);
        case CURLE_PARTIAL_FILE:
            return Fail(ERROR_INTERNET_CONNECTION_ABORTED);
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return Fail(ERROR_INTERNET_INVALID_URL);
        case CURLE_PEER_FAILED_VERIFICATION:
            return Fail(CertificateError(text));
        case CURLE_WEIRD_SERVER_REPLY:
            return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
        // Reached when a chain of redirects exceeds the limit of 10 set in SetupTransfer.
        case CURLE_TOO_MANY_REDIRECTS:
            return Fail(ERROR_HTTP_REDIRECT_FAILED);
        default:
            return FailExtended(text);
    }
}

// Runs the transfer until `ready` holds or it ends; times out when it stalled past the time-out,
// or moved too few bytes over a stretch of the time-out spent waiting here. Only waiting counts
// towards the pace, so a reader that takes its time is not held against the peer.
template <class Ready>
void Pump(RequestHandle& r, DWORD timeoutMs, Ready ready) {
    const auto window = std::chrono::milliseconds(timeoutMs);
    auto tick = Clock::now();
    // The condition is tested first, so data that is already buffered costs no network work.
    while (!r.finished && !ready()) {
        int running = 0;
        // The callbacks run inside this call on the same thread, which is how the state that ready
        // looks at changes.
        curl_multi_perform(r.multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(r.multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                r.finished = true;
                // Stopping at a redirect makes curl report an error for the callback; it was
                // intended, so it is recorded as success.
                r.result = r.stoppedAtRedirect ? CURLE_OK : message->data.result;
            }
        }
        // Tested again before the time limits, so progress made in this round is not reported as a
        // time-out.
        if (r.finished || ready()) break;
        const auto now = Clock::now();
        // The server's time to answer a request sent whole is bounded by the time-out alone.
        const bool answering = r.block.empty() && r.lastUp >= r.upTotal;
        // Waiting for the first header does not count towards the pace, while the stall check
        // below still applies to it.
        if (!answering) r.windowWaited += now - tick;
        tick = now;
        bool crawling = false;
        // The pace is judged once per full window of waiting. With a time-out of 30000 ms the
        // least amount is thirty times kLowestTransferSpeed. The cast makes the product 64 bits
        // wide, so a long time-out cannot overflow it.
        if (timeoutMs && r.windowWaited >= window) {
            const curl_off_t least =
                static_cast<curl_off_t>(kLowestTransferSpeed) * timeoutMs / 1000;
            crawling = r.moved - r.windowMoved < least;
            // Starts a new window, so a fast beginning cannot make up for a later crawl.
            r.windowWaited = {};
            r.windowMoved = r.moved;
        }
        // With a time-out of 0 neither condition can hold, and the loop runs until the transfer
        // ends or ready holds.
        if (crawling || (timeoutMs && now - r.lastActivity > window)) {
            r.finished = true;
            r.timedOut = true;
            r.result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // Sleeps until a socket is ready, for at most 50 ms, so the limits above are still checked
        // while the peer is silent.
        curl_multi_poll(r.multi, nullptr, 0, 50, nullptr);
    }
}

// Lengths are in bytes. Too small a buffer gets the size needed with the terminator, while success
// reports the size without it: "200" asks for four wide characters and then reports three.
void SetWide(std::wstring_view text, void* buffer, DWORD* length, BOOL& ok) {
    const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (!buffer || *length < needed) {
        *length = needed;
        ok = Fail(ERROR_INSUFFICIENT_BUFFER);
        return;
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(wchar_t));
    static_cast<wchar_t*>(buffer)[text.size()] = 0;
    *length = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    SetLastError(ERROR_SUCCESS);
    ok = TRUE;
}

// Header bytes are ISO 8859-1: one byte, one character.
std::wstring Latin1(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    // Through unsigned char, so that byte 0xE9 becomes character 0xE9 and not a negative value.
    for (unsigned char c : bytes) out.push_back(static_cast<wchar_t>(c));
    return out;
}

// Turns the request into a curl transfer without sending anything yet; Pump does that. It answers
// false only if curl cannot create its handles, and then whatever was made is freed with the
// request.
bool SetupTransfer(RequestHandle& r, const std::string& headers, void* body, DWORD bodyLength) {
    EnsureCurl();
    r.easy = curl_easy_init();
    r.multi = curl_multi_init();
    if (!r.easy || !r.multi) return false;
    CURL* e = r.easy;
    const bool secure = r.flags & INTERNET_FLAG_SECURE;
    std::string host = r.settings.host;
    // An IPv6 address needs brackets, or its colons would run into the port: "::1" with port 8080
    // becomes "[::1]:8080". A host that has them already is left alone.
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    const std::string url = std::string(secure ? "https://" : "http://") + host + ":" +
                            std::to_string(r.settings.port) + r.target;
    // curl copies string options such as this one, so locals may be passed. The body and the
    // header list are exceptions.
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // Keeps curl from folding "/../" and "/./" in the target, which is sent as the caller wrote
    // it.
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.errorBuffer);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Without this limit a redirect could lead to another protocol that curl supports.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.FollowsRedirects() ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A proxy's reply to CONNECT would otherwise reach OnHeader and be taken for the server's
    // final reply.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // 0 leaves curl's own connect limit in force.
    if (r.settings.connectTimeout)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(r.settings.connectTimeout));
    if (!r.settings.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, r.settings.caFile.c_str());
    if (!r.settings.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, r.settings.agent.c_str());
    if (r.hasReferrer) curl_easy_setopt(e, CURLOPT_REFERER, r.referrer.c_str());
    if (!r.settings.user.empty()) curl_easy_setopt(e, CURLOPT_USERNAME, r.settings.user.c_str());
    if (!r.settings.password.empty())
        curl_easy_setopt(e, CURLOPT_PASSWORD, r.settings.password.c_str());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
    // curl leaves progress reports off by default; without them OnProgress would not run and Pump
    // could see neither the upload nor the body moving.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    // The method: curl's own road for GET, HEAD and POST keeps its redirect rules.
    const bool hasBody = bodyLength > 0 || r.verb == "POST" || r.verb == "PUT" || r.verb == "PATCH";
    // POST, PUT and PATCH count as having a body even at length 0. RedirectKeepsRequest reads this
    // while the headers arrive, so it must be set before the transfer runs.
    r.hasBody = hasBody;
    // Comes first, so a body given with HEAD is not sent.
    if (r.verb == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        // The explicit size lets the body contain zero bytes; otherwise curl would measure it as a
        // string.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyLength));
        // curl keeps this pointer and does not copy, so the caller's buffer must stay valid for as
        // long as curl may still send it.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, bodyLength ? static_cast<const char*>(body) : "");
        // Giving a body makes curl choose POST; this replaces the verb alone and keeps the body.
        if (r.verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
    } else if (r.verb != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
    }

    // Headers: the caller's lines as given; curl adds neither Expect nor a Content-Type.
    bool hasContentType = false;
    std::size_t at = 0;
    // Splits at LF and drops a CR before it; the last line needs no ending. Empty lines and lines
    // without a colon are skipped. "A: 1\r\nB:" yields "A: 1" and "B;".
    while (at < headers.size()) {
        std::size_t end = headers.find('\n', at);
        if (end == std::string::npos) end = headers.size();
        std::string line = headers.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Trim(std::string_view(line).substr(0, colon));
        std::string value = Trim(std::string_view(line).substr(colon + 1));
        if (EqualNoCase(name, "content-type")) hasContentType = true;
        // An empty value would remove the header in curl; the semicolon form sends it empty.
        r.headerList = curl_slist_append(
            r.headerList, (value.empty() ? name + ";" : name + ": " + value).c_str());
    }
    std::string accept;
    for (const std::string& type : r.accept)
        if (!type.empty()) accept += (accept.empty() ? "" : ", ") + type;
    // A name with nothing after the colon tells curl to leave out a header it would add itself,
    // here its default Accept. The two lines below do the same.
    r.headerList =
        curl_slist_append(r.headerList, accept.empty() ? "Accept:" : ("Accept: " + accept).c_str());
    // Otherwise curl may ask for a 100 reply before a larger body and wait for it.
    r.headerList = curl_slist_append(r.headerList, "Expect:");
    // Otherwise curl would label a POST body as a web form when the caller named no type.
    if (!hasContentType) r.headerList = curl_slist_append(r.headerList, "Content-Type:");
    // curl uses the list in place, so it is kept in the request and freed by the destructor.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList);

    curl_multi_add_handle(r.multi, e);
    // The stall clock starts here, so time the caller spent between opening and sending is not
    // counted.
    r.lastActivity = Clock::now();
    r.started = true;
    return true;
}

}  // namespace

// Starts the chain with default time-outs. The access type, proxy and flag arguments are ignored.
HINTERNET InternetOpenW(const wchar_t* agent, DWORD, const wchar_t*, const wchar_t*, DWORD) {
    Settings settings;
    settings.agent = Utf8(agent);
    return Register(std::make_unique<Handle>(Kind::Internet, std::move(settings)));
}

// Works on a handle of any kind and changes that one alone; children made earlier keep the values
// they copied. On a request already sent, the receive time-out still takes effect at the next
// read, whereas the connect time-out and certificate file were handed to curl at sending.
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
    Handle* h = nullptr;
    {
        std::lock_guard lock(g_handlesLock);
        const auto where = Handles().find(static_cast<Handle*>(handle));
        if (where != Handles().end()) h = *where;
    }
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    if (!buffer) return Fail(ERROR_INVALID_PARAMETER);
    DWORD* target = nullptr;
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            target = &h->settings.connectTimeout;
            break;
        case INTERNET_OPTION_SEND_TIMEOUT:
            target = &h->settings.sendTimeout;
            break;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
            target = &h->settings.receiveTimeout;
            break;
        // Here length counts wide characters without a terminator, while the time-outs below
        // measure it in bytes.
        case INTERNET_OPTION_CA_CERTIFICATE_FILE:
            h->settings.caFile = Platform::Win32::WideToUtf8(
                std::wstring_view(static_cast<const wchar_t*>(buffer), length));
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        default:
            return Fail(ERROR_INTERNET_INVALID_OPTION);
    }
    if (length < sizeof(DWORD)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
    std::memcpy(target, buffer, sizeof(DWORD));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Answers the three time-outs of a handle of any kind; the certificate file can be set but not
// queried. Too small or no buffer yields the size needed.
BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD* length) {
    Handle* h = nullptr;
    {
        std::lock_guard lock(g_handlesLock);
        const auto where = Handles().find(static_cast<Handle*>(handle));
        if (where != Handles().end()) h = *where;
    }
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    if (!length) return Fail(ERROR_INVALID_PARAMETER);
    DWORD value;
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            value = h->settings.connectTimeout;
            break;
        case INTERNET_OPTION_SEND_TIMEOUT:
            value = h->settings.sendTimeout;
            break;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
            value = h->settings.receiveTimeout;
            break;
        default:
            return Fail(ERROR_INTERNET_INVALID_OPTION);
    }
    if (!buffer || *length < sizeof(DWORD)) {
        *length = sizeof(DWORD);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, &value, sizeof value);
    *length = sizeof value;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Opens no network connection: it checks the arguments and records where requests will go. The
// actual connect happens when a request is sent.
HINTERNET InternetConnectW(HINTERNET internet, const wchar_t* server, INTERNET_PORT port,
                           const wchar_t* userName, const wchar_t* password, DWORD service, DWORD,
                           DWORD_PTR) {
    Handle* parent = Lookup(internet, Kind::Internet);
    if (!parent) return nullptr;
    if (service != INTERNET_SERVICE_HTTP || !server || !*server) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A copy, so the connection does not depend on the session staying open or unchanged.
    Settings settings = parent->settings;
    settings.host = Utf8(server);
    settings.port = port;
    settings.user = Utf8(userName);
    settings.password = Utf8(password);
    return Register(std::make_unique<Handle>(Kind::Connect, std::move(settings)));
}

// Prepares a request without any traffic. Whether it uses https follows from the secure flag
// alone, not from the port.
HINTERNET HttpOpenRequestW(HINTERNET connect, const wchar_t* verb, const wchar_t* objectName,
                           const wchar_t*, const wchar_t* referrer, const wchar_t** acceptTypes,
                           DWORD flags, DWORD_PTR) {
    Handle* parent = Lookup(connect, Kind::Connect);
    if (!parent) return nullptr;
    auto request = std::make_unique<RequestHandle>(parent->settings);
    if (!request->settings.port)
        request->settings.port =
            flags & INTERNET_FLAG_SECURE ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    // The verb keeps its case, and "get" is not treated as "GET" later on: it goes out as a custom
    // method.
    request->verb = verb && *verb ? Utf8(verb) : "GET";
    for (char c : request->verb) {
        // A method is a token: nothing that could split the request line.
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    request->target = EscapeTarget(Utf8(objectName));
    // Remembers null apart from empty, since the conversion below gives the same text for both.
    request->hasReferrer = referrer != nullptr;
    request->referrer = Utf8(referrer);
    // The list ends at a null pointer, and having no list at all is allowed.
    for (const wchar_t** type = acceptTypes; type && *type; ++type)
        request->accept.push_back(Utf8(*type));
    request->flags = flags;
    return Register(std::move(request));
}

// Checks the input, sets up the transfer and runs it until the final headers are in. Part of the
// body may already be buffered by then; InternetReadFile delivers it and fetches the rest.
BOOL HttpSendRequestW(HINTERNET request, const wchar_t* headers, DWORD headersLength, void* body,
                      DWORD bodyLength) {
    auto* r = Lookup<RequestHandle>(request, Kind::Request);
    if (!r) return FALSE;
    // One send per handle: after a transfer has started, even if it failed, a repeat needs a new
    // request handle.
    if (r->started) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (bodyLength && !body) return Fail(ERROR_INVALID_PARAMETER);
    std::string block;
    if (headers) {
        // A length of -1 means that the text ends at its zero; other values count wide characters.
        const std::size_t n =
            headersLength == static_cast<DWORD>(-1) ? std::wcslen(headers) : headersLength;
        block = Platform::Win32::WideToUtf8(std::wstring_view(headers, n));
    }
    // Lines end at LF here, but a peer may also end one at a lone CR; the agent and referrer go
    // out as header values, where any line break would start a header of its own.
    const auto breaks = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    // "A: 1\rB: 2" is refused, while "A: 1\r\nB: 2" passes. A CR as the very last character is
    // allowed, because SetupTransfer strips it.
    for (std::size_t cr = block.find('\r'); cr != std::string::npos; cr = block.find('\r', cr + 1))
        if (cr + 1 < block.size() && block[cr + 1] != '\n') return Fail(ERROR_HTTP_INVALID_HEADER);
    if (breaks(r->settings.agent) || breaks(r->referrer)) return Fail(ERROR_HTTP_INVALID_HEADER);
    if (!SetupTransfer(*r, block, body, bodyLength)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // Both sending and waiting for the answer happen here, so the longer time-out applies; the
    // limit is off only if both are 0.
    Pump(*r, std::max(r->settings.sendTimeout, r->settings.receiveTimeout),
         [r] { return r->headersDone; });
    if (!r->headersDone) {
        if (!r->finished || r->result == CURLE_OK) {
            // curl ended without an error, yet no header line arrived.
            if (r->block.empty()) return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
            // The transfer ended on a block that was not final (a redirect without a target).
            r->rawHeaders = r->block;
            r->status = r->blockStatus;
            r->reason = r->blockReason;
            r->headersDone = true;
        } else {
            return FailTransfer(*r);
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Shows no dialog and hands the error back, so the caller carries on as if nothing had been
// resolved.
DWORD InternetErrorDlg(HWND, HINTERNET, DWORD error, DWORD, void**) { return error; }

// Answers from the headers kept at sending and does no network work. The level must match a case
// exactly, so the number flag is accepted with the status code alone.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD*) {
    auto* r = Lookup<RequestHandle>(request, Kind::Request);
    if (!r) return FALSE;
    if (!bufferLength) return Fail(ERROR_INVALID_PARAMETER);
    if (!r->headersDone) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    BOOL ok = FALSE;
    switch (infoLevel) {
        case HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER: {
            if (!buffer || *bufferLength < sizeof(DWORD)) {
                *bufferLength = sizeof(DWORD);
                return Fail(ERROR_INSUFFICIENT_BUFFER);
            }
            const auto status = static_cast<DWORD>(r->status);
            std::memcpy(buffer, &status, sizeof status);
            *bufferLength = sizeof status;
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        case HTTP_QUERY_STATUS_CODE:
            SetWide(std::to_wstring(r->status), buffer, bufferLength, ok);
            return ok;
        case HTTP_QUERY_STATUS_TEXT:
            SetWide(Latin1(r->reason), buffer, bufferLength, ok);
            return ok;
        // The block from its status line to the closing blank line, without those of earlier
        // replies.
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            SetWide(Latin1(r->rawHeaders), buffer, bufferLength, ok);
            return ok;
        default:
            return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
    }
}

// Hands out buffered bytes, running the transfer only if there are none. It may give fewer bytes
// than asked for; success with 0 bytes, when some were asked for, marks the end of the body.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read) {
    auto* r = Lookup<RequestHandle>(request, Kind::Request);
    if (!r) return FALSE;
    if (!read || (toRead && !buffer)) return Fail(ERROR_INVALID_PARAMETER);
    *read = 0;
    if (!r->headersDone) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (!toRead) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (!r->Buffered() && !r->finished) {
        // The flag is cleared before resuming because curl may call OnBody from within
        // curl_easy_pause, and a new pause set there must not be wiped out. The activity time is
        // renewed so that the reader's own delay is not taken for a stall.
        if (r->paused) {
            r->paused = false;
            r->lastActivity = Clock::now();
            curl_easy_pause(r->easy, CURLPAUSE_CONT);
        }
        Pump(*r, r->settings.receiveTimeout, [r] { return r->Buffered() > 0 || r->paused; });
    }
    if (r->Buffered()) {
        // With 100 bytes buffered and 64 asked for, this call gives 64 and the next one the
        // remaining 36 without waiting.
        const std::size_t n = std::min<std::size_t>(toRead, r->Buffered());
        std::memcpy(buffer, r->body.data() + r->bodyOffset, n);
        r->bodyOffset += n;
        *read = static_cast<DWORD>(n);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // Comes after the buffered bytes, so a reader gets what arrived before a broken transfer is
    // reported. The result is kept, so further reads fail in the same way.
    if (r->finished && r->result != CURLE_OK) return FailTransfer(*r);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The handle leaves the set first, so later calls no longer find it, and is deleted outside the
// lock so that curl's cleanup does not hold up other threads. Children hold their own settings and
// stay usable.
BOOL InternetCloseHandle(HINTERNET handle) {
    Handle* h = nullptr;
    {
        std::lock_guard lock(g_handlesLock);
        const auto where = Handles().find(static_cast<Handle*>(handle));
        if (where == Handles().end()) return Fail(ERROR_INVALID_HANDLE);
        h = *where;
        Handles().erase(where);
    }
    // The last error stays: callers close handles while reporting a failure.
    delete h;
    return TRUE;
}

// Lengths are in characters here. A text of 10 needs room for 11: a capacity of 10 fails and is
// set to 11, and success reports 10. The error number is 0 in either case.
BOOL InternetGetLastResponseInfoW(DWORD* error, wchar_t* buffer, DWORD* bufferLength) {
    if (!error || !bufferLength) return Fail(ERROR_INVALID_PARAMETER);
    *error = 0;
    const std::wstring& text = t_lastResponseInfo;
    if (!buffer || *bufferLength <= text.size()) {
        *bufferLength = static_cast<DWORD>(text.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::wmemcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    *bufferLength = static_cast<DWORD>(text.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Extracts the port as text and supports no other part. A URL without a port succeeds with an
// empty string; the digits are not checked.
HRESULT UrlGetPartW(const wchar_t* url, wchar_t* out, DWORD* outLength, DWORD part, DWORD) {
    if (!url || !out || !outLength || !*outLength) return E_INVALIDARG;
    if (part != URL_PART_PORT) return E_INVALIDARG;
    const std::wstring_view text(url);
    const std::size_t scheme = text.find(L"://");
    if (scheme == std::wstring_view::npos) return E_FAIL;
    std::wstring_view authority = text.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of(L"/?#"));
    if (const std::size_t at = authority.rfind(L'@'); at != std::wstring_view::npos)
        authority.remove_prefix(at + 1);
    std::wstring_view port;
    // A colon before the closing bracket belongs to an IPv6 address, so "[::1]" alone has no port.
    const std::size_t bracket = authority.rfind(L']');
    const std::size_t colon = authority.rfind(L':');
    if (colon != std::wstring_view::npos && (bracket == std::wstring_view::npos || colon > bracket))
        port = authority.substr(colon + 1);
    // Counts characters with the terminator, so "8080" needs 5; on success the length is reported
    // without it.
    if (port.size() + 1 > *outLength) {
        *outLength = static_cast<DWORD>(port.size() + 1);
        return E_POINTER;
    }
    std::wmemcpy(out, port.data(), port.size());
    out[port.size()] = 0;
    *outLength = static_cast<DWORD>(port.size());
    return S_OK;
}

// Returns string literals, which callers must not free, or null for a code without a text here, so
// the result needs a check before use.
const wchar_t* Platform::Win32::InternetErrorMessage(DWORD code) {
    switch (code) {
        case ERROR_INTERNET_TIMEOUT:
            return L"The operation timed out";
        case ERROR_INTERNET_EXTENDED_ERROR:
            return L"An extended error was returned from the server";
        case ERROR_INTERNET_INTERNAL_ERROR:
            return L"An internal error occurred";
        case ERROR_INTERNET_INVALID_URL:
            return L"The URL is invalid";
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return L"The server name or address could not be resolved";
        case ERROR_INTERNET_INVALID_OPTION:
            return L"The option is invalid";
        case ERROR_INTERNET_OPERATION_CANCELLED:
            return L"The operation was cancelled";
        case ERROR_INTERNET_INCORRECT_HANDLE_TYPE:
            return L"The handle is of the wrong type";
        case ERROR_INTERNET_INCORRECT_HANDLE_STATE:
            return L"The operation is not valid in the handle's present state";
        case ERROR_INTERNET_CANNOT_CONNECT:
            return L"A connection with the server could not be established";
        case ERROR_INTERNET_CONNECTION_ABORTED:
            return L"The connection with the server was terminated abnormally";
        case ERROR_INTERNET_CONNECTION_RESET:
            return L"The connection with the server was reset";
        case ERROR_INTERNET_FORCE_RETRY:
            return L"The request must be sent again";
        case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
            return L"The certificate is expired or not yet valid";
        case ERROR_INTERNET_SEC_CERT_CN_INVALID:
            return L"The certificate's name does not match the server";
        case ERROR_INTERNET_INVALID_CA:
            return L"The certificate authority is invalid or incorrect";
        case ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR:
            return L"A redirect from a secure (https) address to one that is not (http) was "
                   L"refused";
        case ERROR_HTTP_HEADER_NOT_FOUND:
            return L"The requested header could not be found";
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return L"The server response could not be parsed";
        case ERROR_HTTP_INVALID_HEADER:
            return L"A request header is invalid: it holds a line break";
        case ERROR_HTTP_REDIRECT_FAILED:
            return L"The redirection failed";
        default:
            return nullptr;
    }
}
