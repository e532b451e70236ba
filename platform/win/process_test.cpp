/*
 * Checks the process functions against the running test program itself, whose real path comes from
 * realpath.
 */
#include "platform/win/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

using Platform::Win32::FindLoadedModule;
using Platform::Win32::GetModuleFilePath;

TEST(Process, ModulesAreFoundByFileNameAndNameTheirFiles) {
    char self[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", self), nullptr);
    EXPECT_EQ(GetModuleFilePath(nullptr), self);
    // An address in this program names the program's file.
    EXPECT_EQ(GetModuleFilePath(reinterpret_cast<HMODULE>(&GetModuleFilePath)), self);

    const std::string exe(self);
    const std::string name = exe.substr(exe.find_last_of('/') + 1);
    // The round trip: file name to module, then module back to the same path.
    HMODULE module = FindLoadedModule(name.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleFilePath(module), self);
    // The whole name must match: one extra leading character or one missing finds nothing.
    EXPECT_EQ(FindLoadedModule(("x" + name).c_str()), nullptr);
    EXPECT_EQ(FindLoadedModule(name.substr(1).c_str()), nullptr);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

}  // namespace
