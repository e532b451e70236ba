// The Windows Internet functions the web client calls, over libcurl: one blocking HTTP/1.1
// exchange per request handle. The send returns once the final reply's headers are in; the body
// is then streamed by InternetReadFile, the transfer pausing while nobody reads. Every function
// sets the thread's last error as the original does. No dialog exists: InternetErrorDlg answers
// the code it was given, so a certificate error is never bypassed.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/win/last_error.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using DWORD_PTR = std::uintptr_t;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;

// Time-outs in milliseconds, a DWORD each; 0 waits without limit. The send and receive time-outs
// bound how long a transfer may stall, and also how long it may crawl: over each stretch of that
// length spent waiting, at least kLowestTransferSpeed bytes a second must move.
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
constexpr DWORD kLowestTransferSpeed = 1024;
// Ours: a file of PEM certificates trusted for HTTPS instead of the system's (a wide path, its
// length in characters), on an internet handle.
constexpr DWORD INTERNET_OPTION_CA_CERTIFICATE_FILE = 0x7e000001;

constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

constexpr DWORD FLAGS_ERROR_UI_FILTER_FOR_ERRORS = 0x01;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS = 0x02;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_GENERATE_DATA = 0x04;

constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_FORCE_RETRY = 12032;
constexpr DWORD ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR = 12040;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_INVALID_HEADER = 12153;
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;

constexpr DWORD URL_PART_PORT = 5;

WEXO_EXPORT HINTERNET InternetOpenW(const wchar_t* agent, DWORD accessType, const wchar_t* proxy,
                                    const wchar_t* proxyBypass, DWORD flags);
WEXO_EXPORT BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length);
WEXO_EXPORT BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD* length);
WEXO_EXPORT HINTERNET InternetConnectW(HINTERNET internet, const wchar_t* server,
                                       INTERNET_PORT port, const wchar_t* userName,
                                       const wchar_t* password, DWORD service, DWORD flags,
                                       DWORD_PTR context);
// The object name is sent as the request target: UTF-8, the bytes a target cannot carry
// percent-escaped, without a fragment.
WEXO_EXPORT HINTERNET HttpOpenRequestW(HINTERNET connect, const wchar_t* verb,
                                       const wchar_t* objectName, const wchar_t* version,
                                       const wchar_t* referrer, const wchar_t** acceptTypes,
                                       DWORD flags, DWORD_PTR context);
// headersLength in characters (-1: up to the NUL); the body stays the caller's until the
// handle is closed. A header line holding a lone CR, or a user agent or referrer holding a line
// break, fails with ERROR_HTTP_INVALID_HEADER before anything is sent. Automatic redirects keep
// the request whole or are not taken: GET and HEAD follow every redirect, other requests only 307
// and 308 (verb and body sent again); a 301, 302 or 303 to those becomes the final reply. A
// redirect from https to http fails with ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR.
WEXO_EXPORT BOOL HttpSendRequestW(HINTERNET request, const wchar_t* headers, DWORD headersLength,
                                  void* body, DWORD bodyLength);
WEXO_EXPORT DWORD InternetErrorDlg(HWND window, HINTERNET request, DWORD error, DWORD flags,
                                   void** data);
// Byte counts: too small a buffer fails with ERROR_INSUFFICIENT_BUFFER and the size needed.
WEXO_EXPORT BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer,
                                DWORD* bufferLength, DWORD* index);
WEXO_EXPORT BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read);
WEXO_EXPORT BOOL InternetCloseHandle(HINTERNET handle);
// The text of the thread's last ERROR_INTERNET_EXTENDED_ERROR; the length in characters.
WEXO_EXPORT BOOL InternetGetLastResponseInfoW(DWORD* error, wchar_t* buffer, DWORD* bufferLength);

// The URL functions' part getter; only the port is known here.
WEXO_EXPORT HRESULT UrlGetPartW(const wchar_t* url, wchar_t* out, DWORD* outLength, DWORD part,
                                DWORD flags);

namespace Platform::Win32 {

// The English message of a WinINet error code, or null for a code it does not know.
WEXO_EXPORT const wchar_t* InternetErrorMessage(DWORD code);

}  // namespace Platform::Win32
