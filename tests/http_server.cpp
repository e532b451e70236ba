/*
 * Runs a small HTTP/1.1 server for tests on one background thread, plain or over TLS with a
 * certificate made on the spot. Start binds a loopback port and launches Run, which takes one
 * connection at a time and calls Serve until it returns false. Serve reads a request through the
 * Channel, records it, picks a reply from the script or the responder and writes it with the
 * stalls, cuts and framing it asks for. lock_ guards next_, requests_ and stop_, while stopping_
 * lets the Channel notice a stop without the lock.
 */
#include "tests/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tests/temp_dir.h"

namespace WexoTest {

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // A blank value has no first character, and substr from npos would throw.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The first matching header wins. The pointer refers into headers, so it lasts only while they
// stay unchanged.
const std::string* HttpTestServer::Request::Find(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (EqualNoCase(n, name)) return &v;
    return nullptr;
}

// A self-signed certificate for 127.0.0.1 and its key, and the context that serves it.
struct HttpTestServer::Tls {
    SSL_CTX* context = nullptr;
    std::unique_ptr<TempDir> folder;
    std::string certificateFile;

    Tls() {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* certificate = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour ago until a day ahead, so a small clock difference does not matter.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
        // Clients match an IP address against the subject alternative name, and CA:TRUE lets the
        // certificate serve as its own trust root.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        X509_sign(certificate, key, EVP_sha256());

        folder = std::make_unique<TempDir>();
        certificateFile = (folder->path() / "ca.pem").string();
        FILE* file = std::fopen(certificateFile.c_str(), "w");
        PEM_write_X509(file, certificate);
        std::fclose(file);

        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, certificate);
        SSL_CTX_use_PrivateKey(context, key);
        // The context holds its own references to both objects, so the local ones can go.
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    ~Tls() { SSL_CTX_free(context); }
};

// One accepted connection, plain or TLS.
class HttpTestServer::Channel {
public:
    Channel(int socket, SSL_CTX* context, const std::atomic<bool>& stop)
        : socket_(socket), stop_(stop) {
        if (context) {
            ssl_ = SSL_new(context);
            SSL_set_fd(ssl_, socket);
            if (SSL_accept(ssl_) != 1) failed_ = true;
        }
    }
    ~Channel() {
        if (ssl_) {
            // OpenSSL forbids SSL_shutdown after a fatal error such as a failed handshake.
            if (!failed_) SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(socket_);
    }
    bool Failed() const { return failed_; }
    int Socket() const { return socket_; }

    // Up to n bytes; 0 at the end, on failure, after waiting waitMs or when the server stops.
    std::size_t Receive(char* buffer, std::size_t n, int waitMs) {
        // Bytes already decrypted inside OpenSSL do not make the socket readable, so polling for
        // them could wait in vain.
        if (!(ssl_ && SSL_pending(ssl_) > 0)) {
            // Waits in slices of 50 ms to notice a stop soon; a waitMs of 5000 allows 100 slices.
            for (int waited = 0;; waited += 50) {
                if (stop_ || waited >= waitMs) return 0;
                pollfd p{socket_, POLLIN, 0};
                const int ready = ::poll(&p, 1, 50);
                if (ready < 0) return 0;
                if (ready > 0) break;
            }
        }
        const long got =
            ssl_ ? SSL_read(ssl_, buffer, static_cast<int>(n)) : ::recv(socket_, buffer, n, 0);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    bool Send(const char* data, std::size_t n) {
        while (n > 0) {
            // MSG_NOSIGNAL turns a hang-up into an error here; SSL_write has no such flag, so
            // Start ignores SIGPIPE for TLS.
            const long sent = ssl_ ? SSL_write(ssl_, data, static_cast<int>(n))
                                   : ::send(socket_, data, n, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            n -= static_cast<std::size_t>(sent);
        }
        return true;
    }
    bool Send(const std::string& text) { return Send(text.data(), text.size()); }

    // Buffered reading of the request.
    bool ReadLine(std::string& line, int waitMs) {
        for (;;) {
            const std::size_t end = pending_.find("\r\n");
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 2);
                return true;
            }
            // Gives up on a line once more than 65536 bytes are buffered without a line end.
            if (pending_.size() > 65536 || !Fill(waitMs)) return false;
        }
    }
    // Takes buffered bytes first, since ReadLine may already have read part of the body. A null
    // out discards the bytes but still consumes them.
    bool ReadBytes(uint64_t n, std::string* out, int waitMs) {
        while (n > 0) {
            if (pending_.empty() && !Fill(waitMs)) return false;
            const std::size_t take =
                static_cast<std::size_t>(std::min<uint64_t>(n, pending_.size()));
            if (out) out->append(pending_, 0, take);
            pending_.erase(0, take);
            n -= take;
        }
        return true;
    }

private:
    bool Fill(int waitMs) {
        char buffer[65536];
        const std::size_t got = Receive(buffer, sizeof buffer, waitMs);
        if (got == 0) return false;
        pending_.append(buffer, got);
        return true;
    }

    int socket_;
    const std::atomic<bool>& stop_;
    SSL* ssl_ = nullptr;
    bool failed_ = false;
    std::string pending_;
};

HttpTestServer::HttpTestServer(std::vector<Reply> script) : HttpTestServer(std::move(script), {}) {}

HttpTestServer::HttpTestServer(Responder responder, Options options)
    : responder_(std::move(responder)), options_(options) {
    Start();
}

HttpTestServer::HttpTestServer(std::vector<Reply> script, Options options)
    : script_(std::move(script)), options_(options) {
    Start();
}

void HttpTestServer::Start() {
    if (options_.tls) {
        // A client that hangs up mid-write must not end the test process.
        std::signal(SIGPIPE, SIG_IGN);
        tls_ = std::make_unique<Tls>();
        certificateFile_ = tls_->certificateFile;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reports.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test server: no loopback socket");
    port_ = ntohs(address.sin_port);
    // Started last, because Run uses the listener and the TLS context.
    thread_ = std::thread([this] { Run(); });
}

HttpTestServer::~HttpTestServer() {
    {
        // Setting stop_ under the lock keeps Wait from missing the notification between its check
        // and its sleep.
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    stopping_ = true;
    wake_.notify_all();
    // Joined before the listener is closed, since Run polls it until it returns.
    thread_.join();
    ::close(listener_);
}

std::string HttpTestServer::Url(const std::string& path) const {
    return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
           path;
}

std::wstring HttpTestServer::WideUrl(const std::wstring& path) const {
    const std::string base = Url("");
    return std::wstring(base.begin(), base.end()) + path;
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() {
    std::lock_guard lock(lock_);
    return requests_;
}

// Called under the lock.
bool HttpTestServer::Exhausted() const {
    return responder_ ? next_ >= options_.maxRequests : next_ >= script_.size();
}

// Sleeps, waking early when the server stops; false then.
bool HttpTestServer::Wait(int ms) {
    std::unique_lock lock(lock_);
    // The predicate is true only on a stop, so a full sleep gives true and an early wake gives
    // false.
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
}

void HttpTestServer::Run() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options_.maxSeconds);
    for (;;) {
        {
            std::lock_guard lock(lock_);
            if (stop_ || Exhausted()) return;
        }
        if (std::chrono::steady_clock::now() > deadline) return;
        pollfd p{listener_, POLLIN, 0};
        // The short poll brings the loop back to the stop and deadline checks. The deadline is
        // looked at between connections, not within one.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        Channel channel(socket, tls_ ? tls_->context : nullptr, stopping_);
        // A failed handshake uses up no reply, so the script waits for the next connection.
        if (channel.Failed()) continue;
        while (Serve(channel)) {
        }
    }
}

// One request and its reply; false when the connection is done.
bool HttpTestServer::Serve(Channel& channel) {
    constexpr int kWait = 5000;
    Request request;
    std::string line;
    if (!channel.ReadLine(line, kWait)) return false;
    // In "GET /x HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4. A
    // line with a single space has a == b and ends the connection.
    const std::size_t a = line.find(' '), b = line.rfind(' ');
    if (a == std::string::npos || a == b) return false;
    request.method = line.substr(0, a);
    request.target = line.substr(a + 1, b - a - 1);
    request.version = line.substr(b + 1);
    for (;;) {
        if (!channel.ReadLine(line, kWait)) return false;
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    std::string* body = options_.keepBodies ? &request.body : nullptr;
    if (const std::string* te = request.Find("Transfer-Encoding");
        te && EqualNoCase(*te, "chunked")) {
        request.chunked = true;
        for (;;) {
            if (!channel.ReadLine(line, kWait)) return false;
            // The size is hexadecimal, "1a" being 26, and parsing stops at a ';', so chunk
            // extensions are ignored.
            const uint64_t size = std::strtoull(line.c_str(), nullptr, 16);
            if (size == 0) {
                // Consumes the empty line after the last chunk, so that it is not taken for the
                // next request line.
                channel.ReadLine(line, kWait);
                break;
            }
            if (!channel.ReadBytes(size, body, kWait) || !channel.ReadLine(line, kWait))
                return false;
            request.bodySize += size;
        }
    } else if (const std::string* cl = request.Find("Content-Length")) {
        request.bodySize = std::strtoull(cl->c_str(), nullptr, 10);
        if (!channel.ReadBytes(request.bodySize, body, kWait)) return false;
    }

    Reply reply;
    {
        std::lock_guard lock(lock_);
        // Recorded before the exhaustion check, so a further request on an open connection shows
        // up in Requests even though it gets no reply.
        requests_.push_back(request);
        if (Exhausted()) return false;
        if (!responder_) reply = script_[next_];
        ++next_;
    }
    // Called outside the lock, so a responder may itself call Requests, which takes it.
    if (responder_) reply = responder_(request);
    if (reply.stallBeforeHeadersMs && !Wait(reply.stallBeforeHeadersMs)) return false;
    if (reply.reset) {
        // Lingering with a zero timeout makes the close in the Channel's destructor send a reset
        // instead of an orderly end.
        linger hard{1, 0};
        ::setsockopt(channel.Socket(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return false;
    }
    if (!reply.raw.empty()) {
        channel.Send(reply.raw);
        return false;
    }
    const uint64_t size = reply.generatedSize ? reply.generatedSize : reply.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [n, v] : reply.headers) head += n + ": " + v + "\r\n";
    // The full size is announced even when cutAfter shortens the body, which is how the client can
    // tell that bytes are missing.
    if (reply.framing == Framing::ContentLength)
        head += "Content-Length: " + std::to_string(size) + "\r\n";
    else if (reply.framing == Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    if (!channel.Send(head)) return false;
    if (reply.stallBeforeBodyMs && !Wait(reply.stallBeforeBodyMs)) return false;
    // A HEAD reply ends after its headers, Content-Length included, and the connection can carry
    // on.
    if (request.method == "HEAD") return reply.framing != Framing::Close;

    // A negative cutAfter means no cut. With a size of 100 and cutAfter 10, ten bytes go out; 0
    // sends none.
    const uint64_t limit = reply.cutAfter >= 0 ? std::min<uint64_t>(reply.cutAfter, size) : size;
    char block[65536];
    for (uint64_t at = 0; at < limit;) {
        if (stopping_) return false;
        // Trickling sends one byte per turn and pauses before every byte but the first.
        if (at > 0 && reply.trickleMs && !Wait(reply.trickleMs)) return false;
        const std::size_t n = static_cast<std::size_t>(
            std::min<uint64_t>(reply.trickleMs ? 1 : sizeof block, limit - at));
        if (reply.generatedSize) {
            // The pattern follows the offset in the whole body, so block boundaries do not affect
            // it.
            for (std::size_t i = 0; i < n; ++i) block[i] = PatternByte(at + i);
        } else {
            std::memcpy(block, reply.body.data() + at, n);
        }
        if (reply.framing == Framing::Chunked) {
            char size[32];
            // The chunk size goes out in hexadecimal: a full block of 65536 bytes is announced as
            // "10000".
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            if (!channel.Send(size)) return false;
        }
        if (!channel.Send(block, n)) return false;
        if (reply.framing == Framing::Chunked && !channel.Send("\r\n")) return false;
        at += n;
    }
    // Leaves before the closing chunk is sent, so a chunked body that was cut also looks
    // unfinished.
    if (reply.cutAfter >= 0) return false;
    if (reply.framing == Framing::Chunked && !channel.Send("0\r\n\r\n")) return false;
    // With Close framing only the end of the connection marks the end of the body, so it must not
    // be reused.
    return reply.framing != Framing::Close;
}

}  // namespace WexoTest
