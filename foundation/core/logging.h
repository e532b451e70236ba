// The leveled log: a line is built in a LogMessage on the caller's stack, headed at once and
// emitted when the object goes; a handler, a log file, the debugger output and standard error
// take it. Settings are process-wide and read afresh for every line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/types.h"

namespace WexoUtils {

using LogSeverity = int32_t;
constexpr LogSeverity LOG_VERBOSE = -1;
constexpr LogSeverity LOG_INFO = 0;
constexpr LogSeverity LOG_WARNING = 1;
constexpr LogSeverity LOG_ERROR = 2;
constexpr LogSeverity LOG_FATAL = 3;

enum LogDestination : uint32_t {
    LOG_TO_FILE = 1,
    LOG_TO_DEBUGGER = 2,
    LOG_TO_STDERR = 4,
};

using LogLine = WexoPlatform::WexoStringT<char>;

// Answers true when it has consumed the line; then no destination sees it. messageStart is the
// length of the header; line is the whole line, CR LF included.
using LogMessageHandler = bool (*)(int severity, const char* file, int line, size_t messageStart,
                                   const LogLine& text);

// Receives FATAL lines: the text after the header, without the final CR LF.
struct LogAssertHandler {
    void* object = nullptr;
    void (*function)(void* object, const char* file, int line, LogLine* message) = nullptr;
};

// Settings; see the defaults in logging.cpp.
WEXO_EXPORT uint32_t GetLogDestinations();
WEXO_EXPORT void SetLogDestinations(uint32_t destinations);
WEXO_EXPORT LogSeverity GetMinLogLevel();
WEXO_EXPORT void SetMinLogLevel(LogSeverity level);
WEXO_EXPORT LogMessageHandler GetLogMessageHandler();
WEXO_EXPORT void SetLogMessageHandler(LogMessageHandler handler);
// The text must outlive its use; null for none.
WEXO_EXPORT void SetLogPrefix(const char* prefix);
WEXO_EXPORT void SetLogItems(bool processId, bool threadId, bool tickCount);
WEXO_EXPORT void PushLogAssertHandler(const LogAssertHandler& handler);
WEXO_EXPORT void PopLogAssertHandler();
WEXO_EXPORT bool GetLogSettingsInitialised();
WEXO_EXPORT void SetLogSettingsInitialised(bool initialised);

// The log file: $XDG_STATE_HOME, else $HOME/.local/state, else a private folder under the
// temporary folder, named after the executable with ".log" appended.
WEXO_EXPORT std::string GetLogFilePath();
// Points the log at another file (empty: the default one) and drops the open handle, so the next
// line opens it afresh. For hosts and tests.
WEXO_EXPORT void SetLogFilePath(const std::string& path);

// The severity name of the header: INFO, WARNING, ERROR, FATAL, VERBOSEn, UNKNOWN.
WEXO_EXPORT std::string LogSeverityName(LogSeverity severity);

// True when a module named "UnitTestMarker.dll" is loaded; worked out once, on the first call.
WEXO_EXPORT bool IsUnitTestMode();

// Whether a line of this severity is built at all.
WEXO_EXPORT bool ShouldLog(LogSeverity severity);

// Writes wide text as UTF-8; a negative length means up to the terminating NUL.
WEXO_EXPORT void WriteUtf8(std::ostream& stream, const wchar_t* text, int length = -1);

class WEXO_EXPORT LogMessage {
public:
    LogMessage(const char* file, int line, LogSeverity severity, const char* context);
    ~LogMessage();
    LogMessage(const LogMessage&) = delete;
    LogMessage& operator=(const LogMessage&) = delete;

    std::ostream& stream() { return stream_; }
    // Also writes this line to standard error when the destinations leave it out.
    void AlsoToStandardError() { alsoToStderr_ = true; }
    // Writes this line to standard error only: no handler, no other destination.
    void OnlyToStandardError() { onlyToStderr_ = true; }

private:
    LogSeverity severity_;
    std::ostringstream stream_;
    int32_t messageStart_ = 0;
    const char* context_;
    const char* file_;
    int32_t line_;
    DWORD savedLastError_;
    int savedErrno_;
    bool alsoToStderr_ = false;
    bool onlyToStderr_ = false;
};

// Swallows the stream expression of a line that is not built.
struct LogMessageVoidify {
    void operator&(std::ostream&) {}
};

}  // namespace WexoUtils

#define WEXO_LOG_STRINGIZE_(x) #x
#define WEXO_LOG_STRINGIZE(x) WEXO_LOG_STRINGIZE_(x)

// WEXO_LOG(WARNING) << "text"; the stream arguments are not evaluated when the line is not built.
#define WEXO_LOG(severity)                                                             \
    !::WexoUtils::ShouldLog(::WexoUtils::LOG_##severity)                               \
        ? (void)0                                                                      \
        : ::WexoUtils::LogMessageVoidify() &                                           \
              ::WexoUtils::LogMessage(__FILE__, __LINE__, ::WexoUtils::LOG_##severity, \
                                      WEXO_LOG_STRINGIZE("LOG-" #severity))            \
                  .stream()
