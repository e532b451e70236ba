/*
 * Checks each route a message can take: host service, quiet host, log fallback and unit-test mode.
 * The fakes stand in for the host; creating a FakeHost installs it in the global pointer, and its
 * destructor puts the earlier one back. Captured standard error and the log file show whether a
 * box appeared. Unit-test mode cannot be undone within a process, so those tests run in death-test
 * children that report through their exit code.
 */
#include "foundation/Engines/WexoComponent/message_mgr.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "foundation/core/logging.h"
#include "tests/scoped_log_settings.h"
#include "tests/unit_test_marker.h"

namespace WexoComponent {
namespace {

// Owns copies of the texts, so a test can inspect them after the call that passed the pointers has
// returned.
struct Call {
    std::wstring text, caption, detail, key;
    UINT style = 0;
};

class FakeService final : public IHostMessageService {
public:
    int ShowMessage(const wchar_t* text, const wchar_t* caption, UINT style, const wchar_t* detail,
                    const wchar_t* key) override {
        // A null pointer is recorded as "<null>", which keeps it distinct from an empty string and
        // avoids building a wstring from null.
        calls.push_back({text ? text : L"<null>", caption ? caption : L"<null>",
                         detail ? detail : L"<null>", key ? key : L"<null>", style});
        // Differs from the 1 that the fallback and the suppressed paths return, so a 7 can only
        // have come from the service.
        return 7;
    }
    std::vector<Call> calls;
};

class FakeState final : public IHostUiState {
public:
    bool IsQuiet() override { return quiet; }
    bool quiet = false;
};

// Declare it after the service and state it points to: it is then destroyed first, and the global
// pointer never leads to a host whose parts are gone.
class FakeHost final : public IHostConfiguration {
public:
    FakeHost() : previous_(g_pHostConfiguration.exchange(this)) {}
    ~FakeHost() { g_pHostConfiguration.store(previous_); }
    // The cast to the interface comes before the conversion to void*, because ShowMessageBox casts
    // the void* straight back to IHostMessageService*. Passing the FakeService pointer itself
    // would rely on both having the same address.
    void QueryService(const GUID& iid, void** out) override {
        *out = service && iid == IID_IHostMessageService
                   ? static_cast<IHostMessageService*>(service)
                   : nullptr;
    }
    IHostUiState* GetUiState() override { return state; }
    WexoPlatform::WexoStringT<wchar_t> GetApplicationTitle() override {
        ++titleAsked;
        return L"Host App";
    }
    WexoPlatform::WexoStringT<wchar_t> GetUserAgent() override { return {}; }

    FakeService* service = nullptr;
    FakeState* state = nullptr;
    int titleAsked = 0;

private:
    IHostConfiguration* previous_;
};

// Gives an empty string for a missing file as well as for an empty one. Binary mode keeps the
// "\r\n" that the tests compare.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MessageMgrTest : public testing::Test {
protected:
    WexoTest::ScopedLogSettings settings_;
};

TEST_F(MessageMgrTest, TheHostServiceReceivesTheArgumentsUnchanged) {
    FakeService service;
    FakeHost host;
    host.service = &service;
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageMgr::ShowMessageBox(L"text", L"caption", 0x24, L"detail", L"key"), 7);
    // ShowWarning supplies MB_OK | MB_ICONWARNING, 0 | 0x30, which is the 0x30 expected below.
    MessageMgr::ShowWarning(L"Unable to load", nullptr, nullptr, L"UnableToLoadAddonWarning");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[0].text, L"text");
    EXPECT_EQ(service.calls[0].caption, L"caption");
    EXPECT_EQ(service.calls[0].style, 0x24u);
    EXPECT_EQ(service.calls[0].detail, L"detail");
    EXPECT_EQ(service.calls[0].key, L"key");
    EXPECT_EQ(service.calls[1].caption, L"<null>");
    EXPECT_EQ(service.calls[1].style, 0x30u);
    EXPECT_EQ(service.calls[1].key, L"UnableToLoadAddonWarning");
    // The service path returns before the title is needed.
    EXPECT_EQ(host.titleAsked, 0);
}

TEST_F(MessageMgrTest, TheQuietStateSuppressesTheBox) {
    // In unit-test mode the box would be suppressed anyway and the test would prove nothing about
    // the quiet state.
    ASSERT_FALSE(WexoUtils::IsUnitTestMode());
    FakeState state;
    state.quiet = true;
    FakeHost host;
    host.state = &state;
    // Both destinations are switched on, so silence cannot be put down to the log settings.
    WexoUtils::SetLogDestinations(WexoUtils::LOG_TO_FILE | WexoUtils::LOG_TO_STDERR);
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        MessageMgr::ShowMessageBox(L"hush", nullptr, MB_OK | MB_ICONWARNING, nullptr, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(host.titleAsked, 0);
    EXPECT_EQ(ReadFile(settings_.LogFile()), "");
}

TEST_F(MessageMgrTest, WithoutAWindowSystemTheWarningIsLoggedAndWrittenToStandardError) {
    ASSERT_FALSE(WexoUtils::IsUnitTestMode());
    // The expected text starts at the "): " that ends the log prefix, so the first case also shows
    // that no title precedes the message. The bytes c3 a9 are U+00E9 in UTF-8.
    struct Case {
        bool withHost;
        const char* expected;
    } cases[] = {{false, "): caf\xc3\xa9 failed\r\n"},
                 {true, "): Host App: caf\xc3\xa9 failed\r\n"}};
    for (const Case& c : cases) {
        FakeState state;  // not quiet
        FakeHost host;
        host.state = &state;
        // Takes the host out again for the first case; its destructor still restores the pointer
        // saved at construction.
        if (!c.withHost) g_pHostConfiguration.store(nullptr);
        testing::internal::CaptureStderr();
        MessageMgr::ShowWarning(L"caf\u00e9 failed", L"ignored caption", nullptr, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, testing::HasSubstr(":WARNING:message_mgr.cpp("));
        EXPECT_THAT(err, testing::EndsWith(c.expected));
        // Compares only the end, as the file may also hold the line from the first round.
        EXPECT_THAT(ReadFile(settings_.LogFile()), testing::EndsWith(err));
        EXPECT_EQ(host.titleAsked, c.withHost ? 1 : 0);
    }
    // A box shows whatever the log settings say; the log file follows them.
    WexoUtils::SetMinLogLevel(WexoUtils::LOG_ERROR);
    // With the old file gone, the exists() check at the end tells whether the last warning wrote
    // to the log.
    std::filesystem::remove(settings_.LogFile());
    testing::internal::CaptureStderr();
    MessageMgr::ShowWarning(L"still shown", nullptr, nullptr, nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::EndsWith("still shown\r\n"));
    EXPECT_FALSE(std::filesystem::exists(settings_.LogFile()));
}

// Unit-test mode is worked out once per process, so these run in a fresh child process.
class MessageMgrUnitTestModeTest : public MessageMgrTest {
protected:
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // the mode already worked out in the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // Ends the child. Its fixture is never destroyed, so the child's own temporary folder is
    // removed here.
    [[noreturn]] void Leave(int code) {
        // The error_code overload does not throw, so a failed removal cannot replace the exit
        // code.
        std::error_code ec;
        std::filesystem::remove_all(settings_.folder().path(), ec);
        std::exit(code);
    }
};

// The first warning finds the settings uninitialised, raises the level to WARNING and so writes
// nothing: "<" and ">" end up adjacent. After the level is lowered to INFO the settings count as
// initialised and are kept, so "second" is logged. Codes 10 to 14 each name the check that failed.
TEST_F(MessageMgrUnitTestModeTest, TheMarkerSwitchesTheLogToStandardErrorAndShowsNoBox) {
    EXPECT_EXIT(
        {
            if (!dlopen(WexoTest::UnitTestMarkerPath(), RTLD_NOW)) Leave(10);
            if (!WexoUtils::IsUnitTestMode()) Leave(11);
            WexoUtils::SetLogSettingsInitialised(false);
            WexoUtils::SetLogDestinations(WexoUtils::LOG_TO_FILE);
            std::fputs("<", stderr);
            MessageMgr::ShowWarning(L"secret text", nullptr, nullptr, nullptr);
            std::fputs(">", stderr);
            if (WexoUtils::GetLogDestinations() != WexoUtils::LOG_TO_STDERR) Leave(12);
            if (WexoUtils::GetMinLogLevel() != WexoUtils::LOG_WARNING) Leave(13);
            if (!WexoUtils::GetLogSettingsInitialised()) Leave(14);
            // A later call keeps whatever the settings have become.
            WexoUtils::SetMinLogLevel(WexoUtils::LOG_INFO);
            MessageMgr::ShowWarning(L"second", nullptr, nullptr, nullptr);
            Leave(0);
        },
        testing::ExitedWithCode(0),
        "^<>\\[.*:INFO:message_mgr\\.cpp\\([0-9]+\\)\\] - \\(\"LOG-\" \"INFO\"\\): second\r\n$");
}

// Code 13 guards the order of steps: the settings are still uninitialised only if the call
// returned before the unit-test branch, which would have set them. The empty pattern accepts
// whatever the child wrote to standard error.
TEST_F(MessageMgrUnitTestModeTest, TheHostServiceStillWinsUnderUnitTests) {
    EXPECT_EXIT(
        {
            if (!dlopen(WexoTest::UnitTestMarkerPath(), RTLD_NOW)) Leave(10);
            FakeService service;
            FakeHost host;
            host.service = &service;
            if (MessageMgr::ShowMessageBox(L"t", L"c", 0x30, L"d", L"k") != 7) Leave(11);
            if (service.calls.size() != 1 || service.calls[0].detail != L"d") Leave(12);
            if (WexoUtils::GetLogSettingsInitialised()) Leave(13);
            Leave(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace WexoComponent
