// A loopback HTTP/1.1 server for tests: bound to 127.0.0.1 on a free port, served by one thread,
// answering each request with the next reply of its script and recording what it received.
// Bounded in requests (the script's length) and in time; the destructor stops it. Optionally
// speaks TLS with a certificate for 127.0.0.1 made when the server starts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace WexoTest {

class HttpTestServer {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Request {
        std::string method;
        std::string target;  // as it came, escapes and all
        std::string version;
        Headers headers;
        std::string body;
        uint64_t bodySize = 0;
        bool chunked = false;
        // The header of that name (ignoring case), or null.
        const std::string* Find(const std::string& name) const;
    };

    enum class Framing { ContentLength, Chunked, Close };

    struct Reply {
        int status = 200;
        std::string reason = "OK";
        Headers headers;
        std::string body;
        // Instead of body: this many bytes of a repeating pattern, made while sending.
        uint64_t generatedSize = 0;
        Framing framing = Framing::ContentLength;
        // Close after this many body bytes (-1: send all).
        int64_t cutAfter = -1;
        // Waits before the headers, and between headers and body.
        int stallBeforeHeadersMs = 0;
        int stallBeforeBodyMs = 0;
        // Sends the body a byte at a time, this long apart.
        int trickleMs = 0;
        // Resets the connection instead of replying.
        bool reset = false;
        // Sent as it is, instead of everything above.
        std::string raw;
    };

    // Answers a request instead of the script; called on the server's thread.
    using Responder = std::function<Reply(const Request&)>;

    struct Options {
        bool tls = false;
        // With a responder, at most this many requests are answered.
        std::size_t maxRequests = 64;
        // Record request bodies; otherwise only their sizes are kept.
        bool keepBodies = true;
        int maxSeconds = 60;
    };

    explicit HttpTestServer(std::vector<Reply> script);
    HttpTestServer(std::vector<Reply> script, Options options);
    HttpTestServer(Responder responder, Options options);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    std::string Url(const std::string& path) const;
    std::wstring WideUrl(const std::wstring& path) const;
    // The PEM file that trusts the server's certificate (TLS only).
    const std::string& CertificateFile() const { return certificateFile_; }
    // What arrived so far.
    std::vector<Request> Requests();
    // The byte at offset of a generated body.
    static char PatternByte(uint64_t offset) { return static_cast<char>('A' + offset * 7 % 26); }

private:
    struct Tls;
    class Channel;

    void Start();
    void Run();
    bool Serve(Channel& channel);
    bool Wait(int ms);

    bool Exhausted() const;

    std::vector<Reply> script_;
    Responder responder_;
    Options options_;
    std::size_t next_ = 0;
    int listener_ = -1;
    int port_ = 0;
    std::string certificateFile_;
    std::unique_ptr<Tls> tls_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace WexoTest
