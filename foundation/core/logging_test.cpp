/*
 * Checks the log from the outside: tests change the process-wide settings, let a LogMessage be
 * destroyed, and then look at what reached the handler, the debugger hook, standard error, the
 * assertion handler or the file. A line goes out when its LogMessage is destroyed, so the checks
 * follow the statement that built it. What the hooks receive is copied into globals; the fixture
 * empties those of the handler and the debugger, while tests that use the assertion counters reset
 * them. The fixture also stops the wall clock, so the time in a header can be compared exactly.
 */
#include "foundation/core/logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "foundation/core/time.h"
#include "platform/win/debug_output.h"
#include "platform/win/last_error.h"
#include "tests/scoped_log_settings.h"
#include "tests/utc_time.h"

namespace WexoUtils {
namespace {

// Binary mode keeps CR LF as written. A path that cannot be opened gives "" and no error, so an
// empty result does not show that the file exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines a handler saw, and whether it consumes them.
struct Seen {
    int severity;
    // Copied, because the handler gets a pointer to the name and a reference to the line, and the
    // checks run after the LogMessage is gone.
    std::string file;
    int line;
    // text.substr(messageStart) is the message with its CR LF.
    size_t messageStart;
    std::string text;
};
std::vector<Seen> g_seen;
// What Record answers: true keeps the line from the destinations, false lets it travel on. The
// fixture sets it back to true before a test body runs.
bool g_consume = true;

// Appends instead of overwriting, so a test can also check how many lines arrived. The text is
// copied by its stated length, not up to a NUL.
bool Record(int severity, const char* file, int line, size_t messageStart, const LogLine& text) {
    g_seen.push_back({severity, file, line, messageStart,
                      std::string(text.GetString(), static_cast<size_t>(text.GetLength()))});
    return g_consume;
}

// Lines that reached the debugger output while the fixture's hook was installed.
std::vector<std::string> g_debugger;
void RecordDebugger(const char* text) { g_debugger.push_back(text); }

// Installs itself as the process-wide wall clock for its lifetime and then puts the former one
// back, so two of them must end in the reverse order of their creation.
class StoppedClock final : public IWallClock {
public:
    // now_ is declared before previous_, so the time is already set when SetWallClock publishes
    // this object.
    explicit StoppedClock(Time now) : now_(now), previous_(SetWallClock(this)) {}
    ~StoppedClock() { SetWallClock(previous_); }
    Time Now() override { return now_; }
    // Ignoring both arguments keeps the header time independent of the machine's time zone and of
    // daylight saving.
    int64_t GetLocalOffset(Time, bool) override { return 60 * kTicksPerMinute; }  // always UTC+1

private:
    Time now_;
    IWallClock* previous_;
};

// The destructor body puts the debugger hook back first; the members then go in reverse order, the
// clock before settings_. A new member that logs while being destroyed would have to respect that
// order.
class LogTest : public testing::Test {
protected:
    LogTest() : clock_(WexoTest::UtcTime(2022, 12, 19, 8, 30, 15, 42)) {  // 09:30:15.042 local
        g_seen.clear();
        g_consume = true;
        g_debugger.clear();
        previousDebugger_ = Platform::Win32::SetDebugOutputHook(RecordDebugger);
    }
    ~LogTest() override { Platform::Win32::SetDebugOutputHook(previousDebugger_); }

    WexoTest::ScopedLogSettings settings_;
    StoppedClock clock_;
    Platform::Win32::DebugOutputHook previousDebugger_;
};

// Counts through the 16 on/off combinations of four header items, one bit per item. With flags = 5
// (binary 0101) the prefix and the thread id are on, giving
// "[app:<tid>:1219/093015.042:WARNING:b.x(12)] - (ctx): text". The path mixes both separators: the
// header keeps what follows the last one, while the handler still gets the full path.
TEST_F(LogTest, HeaderForEveryFlagCombination) {
    SetLogMessageHandler(Record);
    for (int flags = 0; flags < 16; ++flags) {
        const bool prefix = flags & 1, pid = flags & 2, tid = flags & 4, tick = flags & 8;
        SetLogPrefix(prefix ? "app" : nullptr);
        SetLogItems(pid, tid, tick);
        g_seen.clear();
        { LogMessage(R"(C:/src/a\b.x)", 12, LOG_WARNING, "ctx").stream() << "text"; }
        ASSERT_EQ(g_seen.size(), 1u);
        std::string expected = "\\[";
        if (prefix) expected += "app:";
        if (pid) expected += std::to_string(getpid()) + ":";
        if (tid) expected += std::to_string(static_cast<uint32_t>(gettid())) + ":";
        expected += "1219/093015\\.042:";
        // The tick count differs from run to run, so its digits are matched by pattern, not by
        // value.
        if (tick) expected += "[0-9]+:";
        expected += R"(WARNING:b\.x\(12\)\] - \(ctx\): )";
        const std::string& line = g_seen[0].text;
        // regex_match must cover the whole line, so a stray item before or after the expected ones
        // fails too.
        EXPECT_TRUE(std::regex_match(line, std::regex(expected + "text\r\n")))
            << flags << ": " << line;
        EXPECT_EQ(line.substr(g_seen[0].messageStart), "text\r\n") << flags;
        EXPECT_EQ(g_seen[0].file, R"(C:/src/a\b.x)");
        EXPECT_EQ(g_seen[0].line, 12);
    }
    // The last round, flags = 15, left all four items on. With them off nothing in the header
    // varies, and the line can be compared as plain text.
    SetLogPrefix(nullptr);
    SetLogItems(false, false, false);
    g_seen.clear();
    { LogMessage("plain.cpp", 7, LOG_INFO, "c").stream() << "x"; }
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text, "[1219/093015.042:INFO:plain.cpp(7)] - (c): x\r\n");
}

// A negative severity n is named VERBOSE followed by -n, so -2 gives VERBOSE2; the values above
// FATAL tried here, 4 and 7, give UNKNOWN.
TEST(LogSeverityName, Table) {
    struct Case {
        LogSeverity severity;
        const char* name;
    } cases[] = {{0, "INFO"},      {1, "WARNING"},   {2, "ERROR"},   {3, "FATAL"},
                 {-1, "VERBOSE1"}, {-2, "VERBOSE2"}, {4, "UNKNOWN"}, {7, "UNKNOWN"}};
    for (const Case& c : cases) EXPECT_EQ(LogSeverityName(c.severity), c.name) << c.severity;
}

// Streaming one adds to *count, a side effect that shows whether the right-hand side of a WEXO_LOG
// line ran.
struct Counted {
    int* count;
};
std::ostream& operator<<(std::ostream& out, const Counted& c) {
    ++*c.count;
    return out << "counted";
}

// Takes the two ways a line is dropped before it is built: a severity below the minimum level, and
// no destination or handler to take it. The second applies even to FATAL.
TEST_F(LogTest, LinesThatAreNotBuiltNeverEvaluateTheirArguments) {
    int count = 0;
    SetLogDestinations(LOG_TO_STDERR);
    testing::internal::CaptureStderr();
    WEXO_LOG(VERBOSE) << Counted{&count};  // below the default level
    SetLogDestinations(0);
    WEXO_LOG(FATAL) << Counted{&count};  // nowhere to go
    EXPECT_EQ(count, 0);
    // The mask is still 0 here, so the handler alone is enough for a line to be built.
    SetLogMessageHandler(Record);
    WEXO_LOG(WARNING) << Counted{&count};
    EXPECT_EQ(count, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(g_seen.size(), 1u);
    // The macro turns the two adjacent literals "LOG-" "WARNING" into text as they stand, so the
    // quotes and the space between them are part of the context.
    EXPECT_THAT(g_seen[0].text, testing::HasSubstr(R"( - ("LOG-" "WARNING"): counted)"));
    // The minimum level still holds while a handler is installed.
    EXPECT_FALSE(ShouldLog(LOG_VERBOSE));
    EXPECT_TRUE(ShouldLog(LOG_INFO));
}

// Calls per handler: the object pointer given to OnAssert leads to an int, 0 or 1, that picks the
// slot. This lets one function stand for two handlers.
int g_assertCalls[2];
std::string g_assertMessage;
void OnAssert(void* object, const char*, int, LogLine* message) {
    ++g_assertCalls[*static_cast<int*>(object)];
    g_assertMessage.assign(message->GetString(), static_cast<size_t>(message->GetLength()));
}

// Walks the assertion handlers as a stack. With two pushed, the FATAL line raises the second
// counter alone, and the ERROR line leaves both as they are. The text streamed with its own CR LF
// still arrives as "broken".
TEST_F(LogTest, FatalGoesToTheNewestAssertionHandlerOnly) {
    SetLogDestinations(LOG_TO_STDERR);
    testing::internal::CaptureStderr();
    { LogMessage("f.cpp", 1, LOG_FATAL, "c").stream() << "no handler yet"; }  // the caller goes on
    int first = 0, second = 1;
    g_assertCalls[0] = g_assertCalls[1] = 0;
    PushLogAssertHandler({&first, OnAssert});
    PushLogAssertHandler({&second, OnAssert});
    { LogMessage("f.cpp", 2, LOG_FATAL, "c").stream() << "broken\r\n"; }
    { LogMessage("f.cpp", 3, LOG_ERROR, "c").stream() << "not fatal"; }
    EXPECT_EQ(g_assertCalls[0], 0);
    EXPECT_EQ(g_assertCalls[1], 1);
    EXPECT_EQ(g_assertMessage, "broken");
    PopLogAssertHandler();
    PushLogAssertHandler({});  // both pointers null: counts as absent
    { LogMessage("f.cpp", 4, LOG_FATAL, "c").stream() << "again"; }
    // An empty handler on top is not skipped in favour of the one beneath: first is still pushed,
    // yet its counter stays 0 and the line goes to standard error.
    EXPECT_EQ(g_assertCalls[0], 0);
    // Two pops for the empty handler and first. The handlers point at locals of this test, so none
    // may stay pushed after it returns.
    PopLogAssertHandler();
    PopLogAssertHandler();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::HasSubstr(":FATAL:f.cpp(1)] - (c): no handler yet\r\n"));
    EXPECT_THAT(err, testing::HasSubstr(":FATAL:f.cpp(4)] - (c): again\r\n"));
}

// The line is FATAL and every destination bit is set, so the handler's answer is shown to come
// before the assertion handler as well as before the three outputs.
TEST_F(LogTest, AConsumingHandlerSilencesEveryDestination) {
    SetLogMessageHandler(Record);
    SetLogDestinations(LOG_TO_FILE | LOG_TO_DEBUGGER | LOG_TO_STDERR);
    int index = 0;
    g_assertCalls[0] = 0;
    PushLogAssertHandler({&index, OnAssert});
    testing::internal::CaptureStderr();
    { LogMessage("f.cpp", 1, LOG_FATAL, "c").stream() << "eaten"; }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    PopLogAssertHandler();
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_TRUE(g_debugger.empty());
    EXPECT_EQ(g_assertCalls[0], 0);
    // The file is not even created for a consumed line.
    EXPECT_FALSE(std::filesystem::exists(settings_.LogFile()));

    g_consume = false;  // a handler that declines passes the line on
    testing::internal::CaptureStderr();
    { LogMessage("f.cpp", 2, LOG_INFO, "c").stream() << "shared"; }
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("shared\r\n"));
    EXPECT_EQ(g_debugger.size(), 1u);
}

// The mask is a sum of bits: 6 is 2 + 4, debugger and standard error without the file. Both
// presence and absence are checked for each output.
TEST_F(LogTest, DestinationMask) {
    struct Case {
        uint32_t mask;
        bool file, debugger, stderrOut;
    } cases[] = {{1, true, false, false},
                 {2, false, true, false},
                 {4, false, false, true},
                 {6, false, true, true},
                 {7, true, true, true}};
    for (const Case& c : cases) {
        std::filesystem::remove(settings_.LogFile());
        // Setting the path again drops the open handle. Without it, lines could go on into the
        // file just removed, and exists() would answer false.
        SetLogFilePath(settings_.LogFile());
        g_debugger.clear();
        SetLogDestinations(c.mask);
        testing::internal::CaptureStderr();
        { LogMessage("d.cpp", 5, LOG_ERROR, "c").stream() << "mask " << c.mask; }
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string tail = "mask " + std::to_string(c.mask) + "\r\n";
        EXPECT_EQ(std::filesystem::exists(settings_.LogFile()), c.file) << c.mask;
        if (c.file) {
            EXPECT_THAT(ReadFile(settings_.LogFile()), testing::EndsWith(tail));
        }
        EXPECT_EQ(g_debugger.size(), c.debugger ? 1u : 0u) << c.mask;
        if (c.debugger) {
            EXPECT_THAT(g_debugger[0], testing::EndsWith(tail));
        }
        EXPECT_EQ(err.size() > 0, c.stderrOut) << c.mask;
        if (c.stderrOut) {
            EXPECT_THAT(err, testing::EndsWith(tail));
        }
    }
}

TEST_F(LogTest, FileIsAppendedPrivateAndNeverFollowsALink) {
    const std::string path = settings_.LogFile();
    { std::ofstream(path, std::ios::binary) << "earlier\n"; }
    // The mode that ofstream gives a new file depends on the umask, so it is fixed here.
    chmod(path.c_str(), 0600);
    SetLogDestinations(LOG_TO_FILE);
    { LogMessage("a.cpp", 1, LOG_INFO, "c").stream() << "one"; }
    { LogMessage("a.cpp", 2, LOG_INFO, "c").stream() << "two"; }
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("earlier\n", 0), 0u);
    // The "[" that opens the second header follows the first CR LF directly, so lines are joined
    // with nothing between them.
    EXPECT_THAT(text, testing::HasSubstr("one\r\n["));
    EXPECT_THAT(text, testing::EndsWith("two\r\n"));

    const std::string fresh = (settings_.folder().path() / "fresh.log").string();
    SetLogFilePath(fresh);
    { LogMessage("a.cpp", 3, LOG_INFO, "c").stream() << "new"; }
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the owner reads and writes,
    // nobody else does.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string target = settings_.folder().Write("target", "").string();
    const std::string link = (settings_.folder().path() / "link.log").string();
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    SetLogFilePath(link);
    { LogMessage("a.cpp", 4, LOG_INFO, "c").stream() << "must not land"; }
    EXPECT_EQ(ReadFile(target), "");
}

// The parent folder does not exist at first, so the open fails. The path is not set again before
// the second line, which shows that a failed open is not remembered and that the lost line is not
// held back for later.
TEST_F(LogTest, AnUnopenableFileLosesTheLineAndTheNextLineRetries) {
    const auto folder = settings_.folder().path() / "later";
    const std::string path = (folder / "x.log").string();
    SetLogFilePath(path);
    SetLogDestinations(LOG_TO_FILE);
    // Marker values: logging must leave the caller's last error and errno as they were, even when
    // opening the file fails inside.
    SetLastError(1234);
    errno = 42;
    { LogMessage("a.cpp", 1, LOG_INFO, "c").stream() << "lost"; }
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(errno, 42);
    std::filesystem::create_directory(folder);
    { LogMessage("a.cpp", 2, LOG_INFO, "c").stream() << "kept"; }
    const std::string text = ReadFile(path);
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("lost")));
    EXPECT_THAT(text, testing::HasSubstr("kept"));
    EXPECT_EQ(GetLastError(), 1234u);
}

// Runs through the order of choice: an absolute XDG_STATE_HOME, then HOME, then a folder under
// TMPDIR that carries the user id. The relative XDG_STATE_HOME is passed over in favour of HOME.
// The expected name contains the test program's own, so renaming that program breaks this test.
TEST_F(LogTest, DefaultFileIsPerUserAndNamedAfterTheExecutable) {
    struct Env {
        const char* name;
        std::string saved;
        bool had;
    } env[] = {{"XDG_STATE_HOME", "", false}, {"HOME", "", false}, {"TMPDIR", "", false}};
    // The values are copied because setenv and unsetenv may invalidate what getenv returned; had
    // tells an unset variable from an empty one.
    for (Env& e : env)
        if (const char* v = std::getenv(e.name)) e.saved = v, e.had = true;
    const auto base = settings_.folder().path();
    struct Case {
        const char* state;
        const char* home;
        std::filesystem::path folder;
    } cases[] = {
        {"/xdg", "/home", base / "xdg"},
        {"relative", "/home", base / "home/.local/state"},
        {nullptr, "/home", base / "home/.local/state"},
        {nullptr, nullptr, base / ("tmp/wexo-" + std::to_string(getuid()))},
    };
    std::filesystem::create_directory(base / "tmp");
    for (const Case& c : cases) {
        // A value that starts with "/" is placed under the test folder, so "/home" becomes base +
        // "/home"; others are set as given, and null unsets the variable.
        auto set = [&](const char* name, const char* value) {
            if (value)
                setenv(name, value[0] == '/' ? (base.string() + value).c_str() : value, 1);
            else
                unsetenv(name);
        };
        set("XDG_STATE_HOME", c.state);
        set("HOME", c.home);
        set("TMPDIR", "/tmp");
        // An empty path goes back to the default, which is worked out from the environment just
        // set.
        SetLogFilePath("");
        EXPECT_EQ(GetLogFilePath(), (c.folder / "foundation_tests.log").string());
        struct stat info {};
        // No line is logged in this test, so the folder is made while the path is being chosen.
        EXPECT_EQ(stat(c.folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.folder;  // made private to the user
    }
    // A shared temporary folder that someone else could enter is not used.
    chmod((base / ("tmp/wexo-" + std::to_string(getuid()))).c_str(), 0755);
    // HOME and XDG_STATE_HOME are still unset from the last case, so no other folder can step in
    // and the path is empty.
    SetLogFilePath("");
    EXPECT_EQ(GetLogFilePath(), "");
    // The checks above are EXPECT, not ASSERT, so a failed one still gets here and later tests see
    // the old environment.
    for (Env& e : env)
        if (e.had)
            setenv(e.name, e.saved.c_str(), 1);
        else
            unsetenv(e.name);
}

// The first text covers the UTF-8 lengths of one to four bytes: a, é, € and an emoji. A length of
// 2 cuts "xyz" to "xy"; empty and null text add nothing.
TEST(LogWriteUtf8, ConvertsWideText) {
    std::ostringstream out;
    WriteUtf8(out, L"a\u00e9\u20ac\U0001F600");
    WriteUtf8(out, L"xyz", 2);
    WriteUtf8(out, L"", -1);
    WriteUtf8(out, nullptr);
    EXPECT_EQ(out.str(), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80xy");
}

}  // namespace
}  // namespace WexoUtils
