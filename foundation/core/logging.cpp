/*
 * Assembles log lines and delivers them. A message object writes the header in its constructor,
 * collects the caller's text in its stream and sends the finished line from its destructor. The
 * line goes first to the installed handler and, unless that consumes it, to the chosen
 * destinations; a fatal one then reaches the newest assert handler. Settings are process-wide and
 * mostly atomic, while the assert handlers and the log file each have their own mutex. A failed
 * check goes the same way and then aborts.
 */
#include "foundation/core/logging.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>

#include "foundation/core/check.h"
#include "foundation/core/time.h"
#include "platform/win/debug_output.h"
#include "platform/win/last_error.h"
#include "platform/win/private_files.h"
#include "platform/win/process.h"
#include "platform/win/utf8.h"

namespace WexoUtils {

namespace {

// The flags and levels stand alone, so relaxed access is enough for them. The handler and prefix
// pointers are stored with release and loaded with acquire, so what was written before they were
// set is visible to the logging thread. The deque needs assertMutex.
struct Settings {
    std::atomic<uint32_t> destinations{LOG_TO_FILE};
    std::atomic<LogSeverity> minLevel{LOG_INFO};
    std::atomic<LogMessageHandler> handler{nullptr};
    std::atomic<const char*> prefix{nullptr};
    std::atomic<bool> showProcessId{false};
    std::atomic<bool> showThreadId{false};
    std::atomic<bool> showTickCount{false};
    std::atomic<bool> initialised{false};
    std::mutex assertMutex;
    std::deque<LogAssertHandler> assertHandlers;
};

Settings& GetSettings() {
    // Built on first use, so logging also works during static initialisation of other files.
    static Settings settings;
    return settings;
}

// The mutex guards all the other fields. A negative fd means not open; pathKnown with an empty
// path means that no usable folder was found, so the search is not repeated.
struct LogFile {
    std::mutex mutex;
    bool pathKnown = false;
    std::string path;
    int fd = -1;
};

LogFile& GetLogFile() {
    static LogFile file;
    return file;
}

std::string ExecutableName() {
    std::string path = Platform::Win32::GetModuleFilePath(nullptr);
    if (path.empty()) path = program_invocation_name;
    // Both separators count: "/opt/app/tool.exe" and "C:\app\tool.exe" both give "tool.exe".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Prefers the state folder, then the home folder, taking either only when it is an absolute path.
// Trailing slashes are cut so that the joined path has a single one, except that a lone "/" is
// kept.
std::string DefaultLogFilePath() {
    std::string folder;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (state && state[0] == '/')
        folder = state;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.local/state";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The private temporary folder is the fallback both when no folder was named and when the
    // named one can't be created.
    if (folder.empty() || !Platform::Win32::CreatePrivateFolders(folder))
        folder = Platform::Win32::GetPrivateTempFolder();
    if (folder.empty()) return {};
    return folder + "/" + ExecutableName() + ".log";
}

void WriteToLogFile(const LogLine& line) {
    LogFile& file = GetLogFile();
    std::lock_guard lock(file.mutex);
    // The file is opened by the first line that needs it and then stays open. After a failed open
    // fd remains negative, so the next line tries again.
    if (file.fd < 0) {
        if (!file.pathKnown) {
            file.path = DefaultLogFilePath();
            file.pathKnown = true;
        }
        if (file.path.empty()) return;
        file.fd = Platform::Win32::OpenAppendFile(file.path);
        if (file.fd < 0) return;
    }
    Platform::Win32::AppendToFile(file.fd, line.GetString(), static_cast<size_t>(line.GetLength()));
}

void WriteTwoDigits(std::ostream& out, unsigned value) {
    out << static_cast<char>('0' + value / 10 % 10) << static_cast<char>('0' + value % 10);
}

uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 milliseconds, about 49.7
    // days.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                                 static_cast<uint64_t>(now.tv_nsec) / 1'000'000);
}

}  // namespace

uint32_t GetLogDestinations() { return GetSettings().destinations.load(std::memory_order_relaxed); }
void SetLogDestinations(uint32_t destinations) {
    GetSettings().destinations.store(destinations, std::memory_order_relaxed);
}
LogSeverity GetMinLogLevel() { return GetSettings().minLevel.load(std::memory_order_relaxed); }
void SetMinLogLevel(LogSeverity level) {
    GetSettings().minLevel.store(level, std::memory_order_relaxed);
}
LogMessageHandler GetLogMessageHandler() {
    return GetSettings().handler.load(std::memory_order_acquire);
}
void SetLogMessageHandler(LogMessageHandler handler) {
    GetSettings().handler.store(handler, std::memory_order_release);
}
void SetLogPrefix(const char* prefix) {
    // Just the pointer is kept, so the text must stay valid for as long as messages may be logged.
    GetSettings().prefix.store(prefix, std::memory_order_release);
}

void SetLogItems(bool processId, bool threadId, bool tickCount) {
    Settings& s = GetSettings();
    s.showProcessId.store(processId, std::memory_order_relaxed);
    s.showThreadId.store(threadId, std::memory_order_relaxed);
    s.showTickCount.store(tickCount, std::memory_order_relaxed);
}

void PushLogAssertHandler(const LogAssertHandler& handler) {
    Settings& s = GetSettings();
    std::lock_guard lock(s.assertMutex);
    s.assertHandlers.push_back(handler);
}

void PopLogAssertHandler() {
    Settings& s = GetSettings();
    std::lock_guard lock(s.assertMutex);
    if (!s.assertHandlers.empty()) s.assertHandlers.pop_back();
}

bool GetLogSettingsInitialised() {
    return GetSettings().initialised.load(std::memory_order_acquire);
}
void SetLogSettingsInitialised(bool initialised) {
    GetSettings().initialised.store(initialised, std::memory_order_release);
}

std::string GetLogFilePath() {
    LogFile& file = GetLogFile();
    std::lock_guard lock(file.mutex);
    if (!file.pathKnown) {
        file.path = DefaultLogFilePath();
        file.pathKnown = true;
    }
    return file.path;
}

void SetLogFilePath(const std::string& path) {
    LogFile& file = GetLogFile();
    std::lock_guard lock(file.mutex);
    // Closing the old file makes the next line open the new path. An empty path clears pathKnown,
    // which brings back the default location.
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    file.pathKnown = !path.empty();
    file.path = path;
}

std::string LogSeverityName(LogSeverity severity) {
    switch (severity) {
        case LOG_INFO:
            return "INFO";
        case LOG_WARNING:
            return "WARNING";
        case LOG_ERROR:
            return "ERROR";
        case LOG_FATAL:
            return "FATAL";
        default:
            break;
    }
    // Negative levels are the verbose ones: -3 gives "VERBOSE3". Widening before the negation
    // keeps the lowest 32-bit value from overflowing.
    if (severity < 0) return "VERBOSE" + std::to_string(-static_cast<int64_t>(severity));
    return "UNKNOWN";
}

bool IsUnitTestMode() {
    // Looked up once; a module loaded after the first call does not change the answer.
    static const bool unitTest = Platform::Win32::FindLoadedModule("UnitTestMarker.dll") != nullptr;
    return unitTest;
}

bool ShouldLog(LogSeverity severity) {
    const Settings& s = GetSettings();
    // An installed handler is reason enough to log, even with no destination set.
    return severity >= s.minLevel.load(std::memory_order_relaxed) &&
           (s.destinations.load(std::memory_order_relaxed) != 0 ||
            s.handler.load(std::memory_order_acquire) != nullptr);
}

void WriteUtf8(std::ostream& stream, const wchar_t* text, int length) {
    if (!text) return;
    // A negative length means null-terminated text; otherwise exactly that many characters are
    // read and no terminator is needed.
    size_t count =
        length < 0 ? std::char_traits<wchar_t>::length(text) : static_cast<size_t>(length);
    if (count == 0) return;
    const std::string bytes = Platform::Win32::WideToUtf8(std::wstring_view(text, count));
    stream.write(bytes.data(), std::streamsize(bytes.size()));
}

// Saves the last error and errno before the body runs, since building and writing the line may
// change both; the destructor restores them, so logging does not disturb the caller's error
// handling.
LogMessage::LogMessage(const char* file, int line, LogSeverity severity, const char* context)
    : severity_(severity),
      context_(context ? context : ""),
      file_(file ? file : ""),
      line_(line),
      savedLastError_(GetLastError()),
      savedErrno_(errno) {
    const Settings& s = GetSettings();
    stream_ << '[';
    if (const char* prefix = s.prefix.load(std::memory_order_acquire)) stream_ << prefix << ':';
    if (s.showProcessId.load(std::memory_order_relaxed))
        stream_ << static_cast<int32_t>(GetCurrentProcessId()) << ':';
    if (s.showThreadId.load(std::memory_order_relaxed))
        stream_ << static_cast<uint32_t>(gettid()) << ':';
    const SYSTEMTIME now = GetWallClock().Now().ToSystemTime(TimeZone::Local);
    WriteTwoDigits(stream_, now.wMonth);
    WriteTwoDigits(stream_, now.wDay);
    stream_ << '/';
    WriteTwoDigits(stream_, now.wHour);
    WriteTwoDigits(stream_, now.wMinute);
    WriteTwoDigits(stream_, now.wSecond);
    // Milliseconds take three digits: 7 is written as "007", the first 0 here and "07" by the next
    // call.
    stream_ << '.' << static_cast<char>('0' + now.wMilliseconds / 100 % 10);
    WriteTwoDigits(stream_, now.wMilliseconds % 100);
    stream_ << ':';
    if (s.showTickCount.load(std::memory_order_relaxed)) stream_ << TickCount() << ':';
    stream_ << LogSeverityName(severity_) << ':';
    // Keeps what follows the last separator of either kind, or the whole name if there is none.
    const char* name = file_;
    for (const char* p = file_; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    stream_ << name << '(' << line_ << ")] - (" << context_ << "): ";
    // Marks where the caller's text begins, so that handlers can skip the header.
    messageStart_ = static_cast<int32_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
    const std::string text = stream_.str();
    LogLine line(text.data(), static_cast<int32_t>(text.size()));
    line.Append("\r\n", 2);
    const Settings& s = GetSettings();
    if (onlyToStderr_) {
        std::fwrite(line.GetString(), 1, static_cast<size_t>(line.GetLength()), stderr);
        std::fflush(stderr);
        SetLastError(savedLastError_);
        errno = savedErrno_;
        return;
    }
    // A handler that returns true ends delivery here: no destination is written and, for a fatal
    // message, no assert handler is called.
    bool consumed = false;
    if (LogMessageHandler handler = s.handler.load(std::memory_order_acquire))
        consumed = handler(severity_, file_, line_, static_cast<size_t>(messageStart_), line);
    if (!consumed) {
        const uint32_t destinations = s.destinations.load(std::memory_order_relaxed);
        if (destinations & LOG_TO_DEBUGGER) OutputDebugStringA(line.GetString());
        if ((destinations & LOG_TO_STDERR) || alsoToStderr_) {
            std::fwrite(line.GetString(), 1, static_cast<size_t>(line.GetLength()), stderr);
            std::fflush(stderr);
        }
        if (destinations & LOG_TO_FILE) WriteToLogFile(line);
        if (severity_ == LOG_FATAL) {
            // Copied under the lock but called after its release, so the handler may itself push
            // or pop handlers without deadlock.
            LogAssertHandler newest;
            {
                Settings& settings = GetSettings();
                std::lock_guard lock(settings.assertMutex);
                if (!settings.assertHandlers.empty()) newest = settings.assertHandlers.back();
            }
            if (newest.object || newest.function) {
                size_t end = text.size();
                // Drops line ends the caller streamed, so "bad\n" is passed on as "bad". The bound
                // keeps an empty message from cutting into the header.
                while (end > static_cast<size_t>(messageStart_) &&
                       (text[end - 1] == '\r' || text[end - 1] == '\n'))
                    --end;
                LogLine message(text.data() + messageStart_,
                                static_cast<int32_t>(end - static_cast<size_t>(messageStart_)));
                if (newest.function) newest.function(newest.object, file_, line_, &message);
            }
        }
    }
    SetLastError(savedLastError_);
    errno = savedErrno_;
}

void CheckFailed(const char* file, int line, const char* condition) {
    {
        // The inner scope matters: the destructor delivers the line, so it must run before the
        // abort.
        LogMessage message(file, line, LOG_FATAL, "CHECK");
        message.AlsoToStandardError();
        message.stream() << "Check failed: " << condition;
    }
    std::abort();
}

}  // namespace WexoUtils
