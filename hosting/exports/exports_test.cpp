#include "hosting/exports/exports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/binding/binding_engine.h"
#include "hosting/wpf/modal_dialog.h"
#include "platform/clr/gc.h"
#include "platform/clr/runtime.h"
#include "platform/wpf/hwnd_source.h"
#include "platform/wpf/panel.h"
#include "tests/fake_scheme_manager.h"
#include "tests/member_source.h"
#include "tests/wpf_test_host.h"

using Framework::common_types::CSize;
using namespace Platform::Clr;
using WexoPlatform::WexoStringW;

namespace {

using WexoTest::HostWindow;

const std::filesystem::path kFixtures = WEXO_FIXTURE_ASSEMBLIES;

CSize Same(void*, CSize size) { return size; }
const ScalingCallback kIdentity(nullptr, &Same);

TEST(ExportsTest, ShutdownBeforeInitializeReleasesTheLibrarysOwnPreferences) {
    auto& own = static_cast<WindowPainter::WindowSchemeManager&>(WindowPainter::Schemes());
    ASSERT_NE(own.GetPreferences(), nullptr);
    ShutdownInterop();
    EXPECT_EQ(own.GetPreferences(), nullptr);
    EXPECT_TRUE(Runtime::IsStarted());
}

TEST(ExportsTest, TheLastInitializedManagerIsReleased) {
    WexoTest::FakeSchemeManager first;
    WexoTest::FakeSchemeManager second;
    InitializeInterop(first);
    InitializeInterop(second);
    ShutdownInterop();
    g_pWindowScheme.store(nullptr);
    EXPECT_EQ(first.releases, 0);
    EXPECT_EQ(second.releases, 1);
}

int finalized = 0;

TEST(ExportsTest, GarbageCollectRunsPendingFinalizers) {
    static const Type& type =
        TypeBuilder(u"Test.Finalized").WithFinalizer([](Object&) { ++finalized; }).Build();
    struct Finalized final : Object {
        Finalized() : Object(type) {}
    };
    GCHandle weak = GCHandle::Alloc(New<Finalized>(), GCHandleType::Weak);
    EXPECT_EQ(finalized, 0);
    GarbageCollect();
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(weak.Target(), nullptr);
    weak.Free();
}

TEST(ExportsTest, StartPluginWithoutAnApplicationObject) {
    const std::wstring path = (kFixtures / "addons" / "AddonNoArg.dll").wstring();
    EXPECT_TRUE(StartPlugin(path.c_str(), nullptr));
    EXPECT_FALSE(StartPlugin(L"/nonexistent/Addon.dll", nullptr));
}

TEST(ExportsTest, DestroyInteropEndsTheBindingsAndKeepsTheWindow) {
    HostWindow host;
    WexoTest::MemberSource source;
    auto& width = source.Value<double>(L"Width", 250);
    WBindCollection binds;
    GetBinds(L"Controls.dll,Ns.Sized", source, binds);
    ASSERT_EQ(binds.Count(), 1u);
    WPFSizeInfo info;
    const HWND child = CreateChild(host.hwnd, {0, 0, 400, 300}, L"Controls.dll,Ns.Sized", binds,
                                   info, kIdentity, nullptr);
    ASSERT_NE(child, nullptr);
    const auto root =
        RefCast<Platform::Wpf::Panel>(Platform::Wpf::HwndSource::FromHwnd(child)->RootVisual());
    auto* control = dynamic_cast<Platform::Wpf::FrameworkElement*>(root->Children()[0]);
    EXPECT_EQ(control->Width(), 250);
    control->SetWidth(300);
    EXPECT_EQ(width.value, 300);  // a read-write bind, written on every change

    DestroyInterop(child);
    EXPECT_TRUE(IsWindow(child));
    EXPECT_FALSE(WWPFBindingEngine::Instance().IsRegistered(child));
    control->SetWidth(310);
    EXPECT_EQ(width.value, 300);
    width.value = 50;
    source.Broadcast(L"Width");
    EXPECT_EQ(control->Width(), 310);
    DestroyInterop(child);  // a second time: unknown, nothing
}

TEST(ExportsTest, FailuresAnswerNullFalseOrNothing) {
    WBindCollection binds;
    WPFSizeInfo info{{1, 1}, {1, 1}, {1, 1}};
    WexoTest::MemberSource source;
    source.Value<int>(L"Count", 1);
    EXPECT_EQ(CreateChild(nullptr, {0, 0, 10, 10}, L"Controls.dll,Ns.Sized", binds, info, kIdentity,
                          nullptr),
              nullptr);
    HostWindow host;
    EXPECT_EQ(CreateChild(host.hwnd, {0, 0, 10, 10}, L"Missing.dll,Ns.X", binds, info, kIdentity,
                          nullptr),
              nullptr);
    EXPECT_EQ(info.preferred, (CSize{1, 1}));
    DestroyInterop(nullptr);
    DestroyInterop(host.hwnd);
    GetBinds(L"Missing.dll,Ns.X", source, binds);
    EXPECT_EQ(binds.Count(), 0u);
    WWPFInterop::PropertyMap properties;
    EXPECT_FALSE(LookupProperties(L"Missing.dll,Ns.X", properties));
    WWPFInterop::EventList events;
    EXPECT_FALSE(LookupEvents(L"Missing.dll,Ns.X", events));
    EXPECT_EQ(PreTranslateMessage(nullptr), 0);
    MSG msg{host.hwnd, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(PreTranslateMessage(&msg), 0);
    EXPECT_FALSE(QuerySizeInfo(host.hwnd, info, kIdentity));
    EXPECT_FALSE(QuerySizeInfo(nullptr, info, kIdentity));
    SetTransformScaleFactor(nullptr, 2.0);
    SetTransformScaleFactor(host.hwnd, 2.0);
    EXPECT_FALSE(ShowModalDialog(nullptr, L"Controls.dll,Ns.Dialog", binds));
    EXPECT_FALSE(ShowModalDialog(host.hwnd, L"Missing.dll,Ns.X", binds));
    EXPECT_EQ(info.maximum, (CSize{1, 1}));
}

TEST(ExportsTest, StartUpRunsOnce) {
    GarbageCollect();
    ASSERT_TRUE(g_pModalDialog.IsAllocated());
    // The handle holds the last modal dialog shown in this process, if any.
    const GCHandle first = g_pModalDialog;
    const auto target = g_pModalDialog.Target();
    WWPFInterop::PropertyMap properties;
    LookupProperties(L"Missing.dll,Ns.X", properties);
    EXPECT_EQ(g_pModalDialog, first);
    EXPECT_EQ(g_pModalDialog.Target(), target);
}

// At exit the engine deletes its contexts (their subscriptions end) while the window model still
// stands, and the dialog handle is freed after it. The check runs from an exit function
// registered before the library starts, so it runs after the library's; the statement runs in a
// fresh process, where nothing of the library has started yet.
void BindAndExit() {
    static auto* source = new WexoTest::MemberSource;
    static HWND child = nullptr;
    std::atexit([] {
        std::fprintf(stderr, "%s, %s, %s\n",
                     source->HasSubscribers(L"Width") ? "bindings live" : "bindings ended",
                     g_pModalDialog.IsAllocated() ? "handle kept" : "handle freed",
                     IsWindow(child) ? "window stands" : "window gone");
    });
    source->Value<double>(L"Width", 250);
    static auto* binds = new WBindCollection;
    GetBinds(L"Controls.dll,Ns.Sized", *source, *binds);
    const HWND host = CreateWindowExW(0, L"", L"host", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                      nullptr, nullptr);
    WPFSizeInfo info;
    child = CreateChild(host, {0, 0, 400, 300}, L"Controls.dll,Ns.Sized", *binds, info, kIdentity,
                        nullptr);
    if (!child || !source->HasSubscribers(L"Width")) {
        std::fputs("nothing was bound\n", stderr);
        std::exit(1);
    }
    std::exit(0);
}

TEST(ExportsTest, UnloadEndsTheBindingsBeforeTheHandlesGo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(BindAndExit(), testing::ExitedWithCode(0),
                "^bindings ended, handle freed, window stands\n$");
}

// The shared library's dynamic symbol table as `nm -D -C --defined-only` prints it.
std::string DynamicSymbols() {
    const std::filesystem::path library = WEXO_SHARED_LIBRARY;
    const std::string command = "nm -D -C --defined-only '" + library.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::string();
    std::string listing;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) listing.append(buffer, n);
    return pclose(pipe) == 0 ? listing : std::string();
}

// The names the library exports as its own definitions. Left out: the copies each compiler emits
// as it sees fit (weak symbols: inline functions, template instantiations, vtables and type
// information without a home), the sanitizers' own names, and the vtables and type information
// of classes, which follow the classes. A constructor or destructor demangles to one name for
// all its variants, so a variant one compiler leaves out (an abstract class's complete-object
// constructor) does not count either.
std::set<std::string> ExportedNames(const std::string& listing) {
    static const char* const kArtifacts[] = {"vtable for ",
                                             "typeinfo for ",
                                             "typeinfo name for ",
                                             "VTT for ",
                                             "construction vtable for ",
                                             "guard variable for ",
                                             "__odr_asan",
                                             "__asan",
                                             "__ubsan",
                                             "__sanitizer"};
    std::set<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // "<address> <type> <name>", the name possibly holding spaces.
        const size_t type = line.find(' ');
        if (type == std::string::npos || type + 3 > line.size()) continue;
        if (std::string_view("TDBR").find(line[type + 1]) == std::string_view::npos) continue;
        const std::string name = line.substr(type + 3);
        const bool artifact = std::any_of(std::begin(kArtifacts), std::end(kArtifacts),
                                          [&](const char* p) { return name.starts_with(p); });
        if (!artifact) names.insert(name);
    }
    return names;
}

// The library exports the thirteen names and keeps its hosting classes hidden.
TEST(ExportsTest, SharedLibraryExportsTheThirteenNames) {
    const std::string listing = DynamicSymbols();
    ASSERT_FALSE(listing.empty());
    const std::set<std::string> names = ExportedNames(listing);
    for (const char* name :
         {"InitializeInterop", "ShutdownInterop", "StartPlugin", "CreateChild", "DestroyInterop",
          "GarbageCollect", "GetBinds", "LookupProperties", "LookupEvents", "PreTranslateMessage",
          "QuerySizeInfo", "SetTransformScaleFactor", "ShowModalDialog"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(listing.find(std::string(" T ") + name + "\n"), std::string::npos);
    }
    // The workers stay hidden, also in the standard library's templates over them.
    for (const char* internal : {"WWPFInterop", "WWPFBindingEngine", "WInteropBinding",
                                 "WReflector", "RemoteHelper", "ChildHwndSourceHook"}) {
        SCOPED_TRACE(internal);
        EXPECT_EQ(listing.find(internal), std::string::npos);
    }
}

// Whatever the compiler and the build type, the library exports the names of the checked-in
// list, no more and no fewer: a change of the interface is a change of the list. On a mismatch
// the actual list is written beside the library, to be checked in when the change is meant.
TEST(ExportsTest, SharedLibraryExportsTheListedNames) {
    const std::string listing = DynamicSymbols();
    ASSERT_FALSE(listing.empty());
    const std::set<std::string> actual = ExportedNames(listing);
    std::set<std::string> expected;
    std::ifstream list(WEXO_EXPORTED_NAMES);
    ASSERT_TRUE(list) << WEXO_EXPORTED_NAMES;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty()) expected.insert(line);
    }
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    if (missing.empty() && extra.empty()) return;
    const std::string written = std::string(WEXO_SHARED_LIBRARY) + ".exported_names.txt";
    std::ofstream out(written);
    for (const std::string& name : actual) out << name << "\n";
    ADD_FAILURE() << missing.size() << " listed names not exported, " << extra.size()
                  << " exported names not listed; the actual list is in " << written
                  << ", to replace " << WEXO_EXPORTED_NAMES << " if the change is meant";
    for (size_t i = 0; i < std::min<size_t>(missing.size(), 20); ++i)
        ADD_FAILURE() << "not exported: " << missing[i];
    for (size_t i = 0; i < std::min<size_t>(extra.size(), 20); ++i)
        ADD_FAILURE() << "not listed: " << extra[i];
}

}  // namespace
