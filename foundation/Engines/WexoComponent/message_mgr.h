// The warning box shown on behalf of other parts of the system: offered to the host's message
// service first; without a window system the fallback writes it to the log and standard error.
#pragma once

#include <atomic>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/guid.h"
#include "platform/win/types.h"

namespace WexoComponent {

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr int IDOK = 1;

// {c09e3aa2-365e-89a8-4041-f4284430123c}
constexpr IID IID_IHostMessageService = {
    0xc09e3aa2, 0x365e, 0x89a8, {0x40, 0x41, 0xf4, 0x28, 0x44, 0x30, 0x12, 0x3c}};

class WEXO_EXPORT IHostMessageService {
public:
    virtual int ShowMessage(const wchar_t* text, const wchar_t* caption, UINT style,
                            const wchar_t* detail, const wchar_t* key) = 0;

protected:
    ~IHostMessageService() = default;
};

class WEXO_EXPORT IHostUiState {
public:
    // True while the host wants no message boxes.
    virtual bool IsQuiet() = 0;

protected:
    ~IHostUiState() = default;
};

// What a host offers the library; installed through g_pHostConfiguration.
class WEXO_EXPORT IHostConfiguration {
public:
    // *out receives the service of that interface id, or null when there is none.
    virtual void QueryService(const GUID& iid, void** out) = 0;
    // Null when the host keeps no such state.
    virtual IHostUiState* GetUiState() = 0;
    virtual WexoPlatform::WexoStringT<wchar_t> GetApplicationTitle() = 0;
    // The user agent of HTTP requests; empty for the library's own.
    virtual WexoPlatform::WexoStringT<wchar_t> GetUserAgent() = 0;

protected:
    ~IHostConfiguration() = default;
};

class WEXO_EXPORT MessageMgr {
public:
    // A box with an OK button and the warning icon.
    static void ShowWarning(const wchar_t* text, const wchar_t* caption, const wchar_t* detail,
                            const wchar_t* key);
    // The service's answer, the box's answer, or 1 when nothing was shown.
    static int ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT style,
                              const wchar_t* detail, const wchar_t* key);
};

}  // namespace WexoComponent

// The host's configuration, null by default; nothing in the library sets it.
WEXO_EXPORT extern std::atomic<WexoComponent::IHostConfiguration*> g_pHostConfiguration;
