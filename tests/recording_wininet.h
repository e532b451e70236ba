// A scripted Internet function table for tests: every call is recorded as a line of text, the
// reply (status, reason, raw headers, body) and failures come from the script. Installed as the
// table override for its lifetime.
#pragma once

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "cloud/http/connection.h"

namespace WexoTest {

// Stands in for the Internet functions while it exists, without any network traffic. The opening
// calls go through Handle and the sending, querying and reading calls through Outcome, which takes
// scripted failures and sets the last error. Arguments are kept in public fields for the test to
// check, and a later call of the same kind overwrites them.
class RecordingWinINet final : public WexoWeb::Http::WinINet::IPlatformAPI {
public:
    // A call that fails: its name, and the last error it leaves.
    struct Failure {
        // Must equal the text given to Outcome: HttpQueryInfoW needs a space and the level number
        // after it, while InternetReadFile stands without its size.
        std::string call;
        DWORD code;
    };

    // The exchange installs this table and returns the one before it, so nested instances must be
    // destroyed in reverse order.
    RecordingWinINet() : previous_(WexoWeb::Http::WinINet::g_pPlatformAPIOverride.exchange(this)) {}
    ~RecordingWinINet() { WexoWeb::Http::WinINet::g_pPlatformAPIOverride.store(previous_); }

    // The script.
    DWORD status = 200;
    std::wstring reason = L"OK";
    std::wstring rawHeaders = L"HTTP/1.1 200 OK\r\n\r\n";
    std::string body;
    std::vector<Failure> failures;     // the first matching entry is used up
    std::wstring lastResponseInfo;     // for ERROR_INTERNET_EXTENDED_ERROR
    std::vector<DWORD> dialogAnswers;  // InternetErrorDlg answers in turn; then the code given

    // What was seen.
    std::vector<std::string> calls;
    std::wstring agent, host, user, password, verb, object, referrer;
    INTERNET_PORT port = 0;
    DWORD requestFlags = 0;
    std::vector<std::wstring> accept;
    // Tells a null list of accepted types from an empty one; accept is empty in both cases.
    bool acceptNull = false;
    std::wstring headers;
    std::string sentBody;
    std::map<DWORD, DWORD> options;  // InternetSetOptionW
    // Handles opened and not yet closed; empty once the code under test has released them.
    std::vector<HINTERNET> open;

    bool Count(const std::string& call) const {
        // Compares the whole line, so calls recorded with a number must be asked for with it, such
        // as InternetReadFile 4096.
        return std::count(calls.begin(), calls.end(), call) > 0;
    }

    HINTERNET InternetOpenW(const wchar_t* a, DWORD, const wchar_t*, const wchar_t*,
                            DWORD) override {
        agent = a ? a : L"";
        // Each kind of handle has a fixed value, 1 for the session, 2 for the connection and 3 for
        // the request, so InternetCloseHandle 3 in calls means the request was closed.
        return Handle("InternetOpenW", 1);
    }
    BOOL InternetSetOptionW(HINTERNET, DWORD option, void* buffer, DWORD length) override {
        calls.push_back("InternetSetOptionW " + std::to_string(option));
        // Options of another length appear in calls but not in options.
        if (length == sizeof(DWORD)) std::memcpy(&options[option], buffer, sizeof(DWORD));
        return TRUE;
    }
    HINTERNET InternetConnectW(HINTERNET, const wchar_t* server, INTERNET_PORT p, const wchar_t* u,
                               const wchar_t* pw, DWORD, DWORD, DWORD_PTR) override {
        host = server ? server : L"";
        port = p;
        // A null user is recorded as visible text, so a test can tell it from an empty one.
        user = u ? u : L"(null)";
        password = pw ? pw : L"(null)";
        return Handle("InternetConnectW", 2);
    }
    HINTERNET HttpOpenRequestW(HINTERNET, const wchar_t* v, const wchar_t* o, const wchar_t*,
                               const wchar_t* r, const wchar_t** types, DWORD flags,
                               DWORD_PTR) override {
        verb = v ? v : L"";
        object = o ? o : L"";
        referrer = r ? r : L"(null)";
        requestFlags = flags;
        accept.clear();
        acceptNull = types == nullptr;
        // The list ends at a null pointer; a null list skips the loop.
        for (const wchar_t** t = types; t && *t; ++t) accept.emplace_back(*t);
        return Handle("HttpOpenRequestW", 3);
    }
    BOOL HttpSendRequestW(HINTERNET, const wchar_t* h, DWORD length, void* b,
                          DWORD bodyLength) override {
        calls.push_back("HttpSendRequestW");
        headers.assign(h ? h : L"", h ? length : 0);
        // Copied by length, so zero bytes within the body are kept.
        sentBody.assign(static_cast<const char*>(b), b ? bodyLength : 0);
        return Outcome("HttpSendRequestW");
    }
    DWORD InternetErrorDlg(HWND, HINTERNET, DWORD error, DWORD flags, void**) override {
        calls.push_back("InternetErrorDlg " + std::to_string(error) + " " + std::to_string(flags));
        if (dialogAnswers.empty()) return error;
        const DWORD answer = dialogAnswers.front();
        dialogAnswers.erase(dialogAnswers.begin());
        return answer;
    }
    BOOL HttpQueryInfoW(HINTERNET, DWORD level, void* buffer, DWORD* length, DWORD*) override {
        calls.push_back("HttpQueryInfoW " + std::to_string(level));
        if (!Outcome("HttpQueryInfoW " + std::to_string(level))) return FALSE;
        if (level == (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER)) {
            std::memcpy(buffer, &status, sizeof status);
            *length = sizeof status;
            return TRUE;
        }
        // Levels other than the status code and status text get the raw headers.
        const std::wstring& text = level == HTTP_QUERY_STATUS_TEXT ? reason : rawHeaders;
        // Lengths here are in bytes. For the text OK, a caller needs room for three characters
        // including the terminator, but success reports the size of two.
        const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        if (!buffer || *length < needed) {
            *length = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::wmemcpy(static_cast<wchar_t*>(buffer), text.c_str(), text.size() + 1);
        *length = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        return TRUE;
    }
    BOOL InternetReadFile(HINTERNET, void* buffer, DWORD toRead, DWORD* read) override {
        calls.push_back("InternetReadFile " + std::to_string(toRead));
        if (!Outcome("InternetReadFile")) return FALSE;
        // A body of 10 bytes read 4 at a time gives 4, 4, 2 and then 0, the successful empty read
        // that marks the end.
        const std::size_t n = std::min<std::size_t>(toRead, body.size() - bodyAt_);
        std::memcpy(buffer, body.data() + bodyAt_, n);
        bodyAt_ += n;
        *read = static_cast<DWORD>(n);
        return TRUE;
    }
    BOOL InternetCloseHandle(HINTERNET handle) override {
        calls.push_back("InternetCloseHandle " +
                        std::to_string(reinterpret_cast<std::uintptr_t>(handle)));
        open.erase(std::remove(open.begin(), open.end(), handle), open.end());
        return TRUE;
    }
    BOOL InternetGetLastResponseInfoW(DWORD* error, wchar_t* buffer, DWORD* length) override {
        calls.push_back("InternetGetLastResponseInfoW " + std::to_string(*length));
        *error = 0;
        // This length counts characters, not bytes. For abc a length of 3 fails and asks for 4,
        // since the terminator must fit; success reports 3.
        if (*length <= lastResponseInfo.size()) {
            *length = static_cast<DWORD>(lastResponseInfo.size() + 1);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::wmemcpy(buffer, lastResponseInfo.c_str(), lastResponseInfo.size() + 1);
        *length = static_cast<DWORD>(lastResponseInfo.size());
        return TRUE;
    }
    BOOL InternetQueryOptionW(HINTERNET, DWORD, void*, DWORD*) override {
        calls.push_back("InternetQueryOptionW");
        return FALSE;
    }

private:
    HINTERNET Handle(const std::string& call, std::uintptr_t value) {
        calls.push_back(call);
        // A failed open is recorded in calls but adds nothing to open.
        if (!Outcome(call)) return nullptr;
        auto* handle = reinterpret_cast<HINTERNET>(value);
        open.push_back(handle);
        return handle;
    }

    bool Outcome(const std::string& call) {
        for (auto at = failures.begin(); at != failures.end(); ++at) {
            if (at->call != call) continue;
            SetLastError(at->code);
            // Each entry fails one call, so failing the same call twice takes two entries.
            // Returning at once also avoids using the erased iterator.
            failures.erase(at);
            return false;
        }
        // Clears the code of an earlier failure, so it is not taken for this call's result.
        SetLastError(ERROR_SUCCESS);
        return true;
    }

    WexoWeb::Http::WinINet::IPlatformAPI* previous_;
    // The read position carries on across requests, as opening or sending one does not rewind it.
    std::size_t bodyAt_ = 0;
};

}  // namespace WexoTest
