// One blocking HTTP or HTTPS exchange: a transport makes connections, a connection carries one
// request and its reply over the Internet functions, reached through a replaceable table. Every
// failure closes the handles and leaves a readable error text.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/callback.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/wininet.h"

namespace WexoWeb::Http {

using String = WexoPlatform::WexoStringT<wchar_t>;
// (name, value) pairs in order.
using HeaderList = std::vector<std::pair<String, String>>;
// Asked with (bytes so far, total); false declines.
using ProgressCallback = WexoUtils::RepeatingCallback<bool(uint64_t, uint64_t)>;

class Connection;

class WEXO_EXPORT Transport : public std::enable_shared_from_this<Transport> {
public:
    virtual ~Transport() = default;
    // std::bad_weak_ptr when no shared_ptr owns the transport.
    virtual std::shared_ptr<Connection> CreateConnection(const String& url, const String& verb,
                                                         const String& userAgent,
                                                         const String& referrer) = 0;
};

// Calling order: the setters, Open once, Write any number of times, Send once, then the reply.
// State: 0 not sent, 1 sent, 2 failed (final: handles closed).
class WEXO_EXPORT Connection : public std::enable_shared_from_this<Connection> {
public:
    virtual ~Connection() = default;
    virtual uint32_t GetState() = 0;
    virtual void SetLanguage(uint16_t languageId) = 0;
    virtual void SetAllowRedirect(bool allow) = 0;
    virtual void SetKeepConnection(bool keep) = 0;
    // In 100-nanosecond units; 0 keeps the table's own time-outs, any other value bounds the
    // request (at least 1 ms).
    virtual void SetTimeout(uint64_t ticks) = 0;
    virtual void SetSendCallback(const ProgressCallback& callback) = 0;
    virtual void SetReceiveCallback(const ProgressCallback& callback) = 0;
    // A header name or value holding CR or LF fails with ERROR_HTTP_INVALID_HEADER.
    virtual bool Open(HeaderList headers) = 0;
    // Appends body bytes; a declining send callback takes nothing and still answers true.
    virtual bool Write(const void* data, uint64_t size, uint64_t* written, uint64_t sentSoFar,
                       uint64_t total) = 0;
    virtual bool Send() = 0;
    virtual int32_t GetStatusCode() = 0;
    virtual String GetStatusText() = 0;
    virtual HeaderList GetResponseHeaders() = 0;
    // true with 0 read at the end of the reply.
    virtual bool Read(void* buffer, uint64_t size, uint64_t* read, uint64_t receivedSoFar,
                      uint64_t total) = 0;
    virtual void Close() = 0;
    // Takes the thread's last error as the failure: the error text, closed handles, state 2.
    virtual void OnError() = 0;
    virtual String GetErrorText() = 0;
    virtual bool GetAllowRedirect() = 0;
};

namespace Platform {

class WEXO_EXPORT Transport final : public Http::Transport {
public:
    std::shared_ptr<Connection> CreateConnection(const String& url, const String& verb,
                                                 const String& userAgent,
                                                 const String& referrer) override;
};

// The state every connection shares and the operations that only set or read it.
class WEXO_EXPORT ConnectionBase : public Connection {
public:
    ConnectionBase(std::shared_ptr<Http::Transport> transport, const String& url,
                   const String& verb, const String& userAgent, const String& referrer);

    uint32_t GetState() override { return state_; }
    void SetLanguage(uint16_t languageId) override { language_ = languageId; }
    void SetAllowRedirect(bool allow) override { allowRedirect_ = allow; }
    void SetKeepConnection(bool keep) override { keepConnection_ = keep; }
    void SetTimeout(uint64_t ticks) override { timeout_ = ticks; }
    void SetSendCallback(const ProgressCallback& callback) override { sendCallback_ = callback; }
    void SetReceiveCallback(const ProgressCallback& callback) override {
        receiveCallback_ = callback;
    }
    String GetErrorText() override { return errorText_; }
    bool GetAllowRedirect() override { return allowRedirect_; }

protected:
    std::shared_ptr<Http::Transport> transport_;
    String url_;
    String verb_;
    String userAgent_;
    String referrer_;
    uint32_t state_ = 0;
    uint16_t language_ = 0x0400;
    bool allowRedirect_ = true;
    bool keepConnection_ = true;
    uint64_t timeout_ = 0;
    String errorText_;
    ProgressCallback sendCallback_;
    ProgressCallback receiveCallback_;
};

}  // namespace Platform

namespace WinINet {

// The Internet functions, one slot each, with their own parameters and results.
class WEXO_EXPORT IPlatformAPI {
public:
    virtual HINTERNET InternetOpenW(const wchar_t* agent, DWORD accessType, const wchar_t* proxy,
                                    const wchar_t* proxyBypass, DWORD flags) = 0;
    virtual BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length) = 0;
    virtual HINTERNET InternetConnectW(HINTERNET internet, const wchar_t* server,
                                       INTERNET_PORT port, const wchar_t* userName,
                                       const wchar_t* password, DWORD service, DWORD flags,
                                       DWORD_PTR context) = 0;
    virtual HINTERNET HttpOpenRequestW(HINTERNET connect, const wchar_t* verb,
                                       const wchar_t* objectName, const wchar_t* version,
                                       const wchar_t* referrer, const wchar_t** acceptTypes,
                                       DWORD flags, DWORD_PTR context) = 0;
    virtual BOOL HttpSendRequestW(HINTERNET request, const wchar_t* headers, DWORD headersLength,
                                  void* body, DWORD bodyLength) = 0;
    virtual DWORD InternetErrorDlg(HWND window, HINTERNET request, DWORD error, DWORD flags,
                                   void** data) = 0;
    virtual BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer,
                                DWORD* bufferLength, DWORD* index) = 0;
    virtual BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read) = 0;
    virtual BOOL InternetCloseHandle(HINTERNET handle) = 0;
    virtual BOOL InternetGetLastResponseInfoW(DWORD* error, wchar_t* buffer,
                                              DWORD* bufferLength) = 0;
    virtual BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer,
                                      DWORD* length) = 0;

protected:
    ~IPlatformAPI() = default;
};

// The built-in table: the functions of platform/win/wininet.h.
class WEXO_EXPORT Win32PlatformAPI final : public IPlatformAPI {
public:
    static Win32PlatformAPI& Instance();

    HINTERNET InternetOpenW(const wchar_t* agent, DWORD accessType, const wchar_t* proxy,
                            const wchar_t* proxyBypass, DWORD flags) override;
    BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length) override;
    HINTERNET InternetConnectW(HINTERNET internet, const wchar_t* server, INTERNET_PORT port,
                               const wchar_t* userName, const wchar_t* password, DWORD service,
                               DWORD flags, DWORD_PTR context) override;
    HINTERNET HttpOpenRequestW(HINTERNET connect, const wchar_t* verb, const wchar_t* objectName,
                               const wchar_t* version, const wchar_t* referrer,
                               const wchar_t** acceptTypes, DWORD flags,
                               DWORD_PTR context) override;
    BOOL HttpSendRequestW(HINTERNET request, const wchar_t* headers, DWORD headersLength,
                          void* body, DWORD bodyLength) override;
    DWORD InternetErrorDlg(HWND window, HINTERNET request, DWORD error, DWORD flags,
                           void** data) override;
    BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength,
                        DWORD* index) override;
    BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read) override;
    BOOL InternetCloseHandle(HINTERNET handle) override;
    BOOL InternetGetLastResponseInfoW(DWORD* error, wchar_t* buffer, DWORD* bufferLength) override;
    BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD* length) override;

private:
    Win32PlatformAPI() = default;
};

// The table every call goes through while set; null by default, never set by the library.
WEXO_EXPORT extern std::atomic<IPlatformAPI*> g_pPlatformAPIOverride;

class WEXO_EXPORT Connection final : public Platform::ConnectionBase {
public:
    using ConnectionBase::ConnectionBase;
    ~Connection() override;

    bool Open(HeaderList headers) override;
    bool Write(const void* data, uint64_t size, uint64_t* written, uint64_t sentSoFar,
               uint64_t total) override;
    bool Send() override;
    int32_t GetStatusCode() override;
    String GetStatusText() override;
    HeaderList GetResponseHeaders() override;
    bool Read(void* buffer, uint64_t size, uint64_t* read, uint64_t receivedSoFar,
              uint64_t total) override;
    void Close() override;
    void OnError() override;

private:
    HINTERNET internet_ = nullptr;
    HINTERNET connect_ = nullptr;
    HINTERNET request_ = nullptr;
    std::vector<uint8_t> body_;
    String headerBlock_;
};

}  // namespace WinINet

}  // namespace WexoWeb::Http
