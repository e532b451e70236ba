/*
 * Routes a message to whoever can show it and returns the answer. An installed host comes first:
 * its message service, if it has one, takes the call whole and nothing else runs. Otherwise the
 * host's quiet state or unit-test mode suppresses the box, and only when neither holds does the
 * log fallback stand in for it. The host pointer is a process-wide atomic that is read once per
 * call.
 */
#include "foundation/Engines/WexoComponent/message_mgr.h"

#include "foundation/core/logging.h"

std::atomic<WexoComponent::IHostConfiguration*> g_pHostConfiguration{nullptr};

namespace WexoComponent {

namespace {

// There is no window system: the box becomes a WARNING line in the log and on standard error,
// answered as if its OK button had been pressed.
int FallbackMessageBox(const wchar_t* text, const WexoPlatform::WexoStringT<wchar_t>& title) {
    WexoUtils::LogMessage message(__FILE__, __LINE__, WexoUtils::LOG_WARNING,
                                  "\"LOG-\" \"WARNING\"");
    if (WexoUtils::ShouldLog(WexoUtils::LOG_WARNING))
        message.AlsoToStandardError();
    else
        message.OnlyToStandardError();  // a box is shown whatever the log settings
    // The title is empty without a host or when the host supplies none; the separator is then
    // dropped too. The caller's caption, detail and key do not appear in this fallback.
    if (title.GetLength() > 0) {
        WexoUtils::WriteUtf8(message.stream(), title.GetString(), title.GetLength());
        message.stream() << ": ";
    }
    WexoUtils::WriteUtf8(message.stream(), text);
    return IDOK;
}

}  // namespace

void MessageMgr::ShowWarning(const wchar_t* text, const wchar_t* caption, const wchar_t* detail,
                             const wchar_t* key) {
    ShowMessageBox(text, caption, MB_OK | MB_ICONWARNING, detail, key);
}

int MessageMgr::ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT style,
                               const wchar_t* detail, const wchar_t* key) {
    WexoPlatform::WexoStringT<wchar_t> title;
    bool quiet = false;
    // The acquire load pairs with the store that installs the host, so the host's fields are
    // visible here once its pointer is.
    if (IHostConfiguration* host = g_pHostConfiguration.load(std::memory_order_acquire)) {
        void* service = nullptr;
        host->QueryService(IID_IHostMessageService, &service);
        if (service)
            return static_cast<IHostMessageService*>(service)->ShowMessage(text, caption, style,
                                                                           detail, key);
        IHostUiState* state = host->GetUiState();
        quiet = state && state->IsQuiet();
        // A quiet host is not asked for its title, since no box will use it.
        if (!quiet) title = host->GetApplicationTitle();
    }
    const bool unitTest = WexoUtils::IsUnitTestMode();
    if (unitTest) {
        // Must precede the ShouldLog test below. On a first call with unset settings the minimum
        // becomes WARNING, so the INFO line is not written; it appears only if the level was
        // lowered.
        if (!WexoUtils::GetLogSettingsInitialised()) {
            WexoUtils::SetMinLogLevel(WexoUtils::LOG_WARNING);
            WexoUtils::SetLogDestinations(WexoUtils::LOG_TO_STDERR);
            WexoUtils::SetLogSettingsInitialised(true);
        }
        if (WexoUtils::ShouldLog(WexoUtils::LOG_INFO)) {
            WexoUtils::LogMessage message(__FILE__, __LINE__, WexoUtils::LOG_INFO,
                                          "\"LOG-\" \"INFO\"");
            WexoUtils::WriteUtf8(message.stream(), text);
        }
    }
    if (!unitTest && !quiet) return FallbackMessageBox(text, title);
    // The same value as IDOK, so callers cannot tell a suppressed box from a confirmed one.
    return 1;
}

}  // namespace WexoComponent
