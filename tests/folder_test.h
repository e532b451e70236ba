// A test fixture over a fresh temporary folder, with its paths as wide text, and the file
// helpers of the folder and file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "tests/temp_dir.h"

namespace WexoTest {

class FolderTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring Root() const { return dir.path().wstring(); }
    std::wstring At(const std::wstring& relative) const { return Root() + L"/" + relative; }
};

// Bytes that differ along the file, so a copy out of place shows.
inline std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + (i >> 10));
    return bytes;
}

inline void SetPermissions(const std::filesystem::path& path, std::filesystem::perms perms) {
    std::filesystem::permissions(path, perms, std::filesystem::perm_options::replace);
}

inline void MakeReadOnly(const std::filesystem::path& path) {
    using std::filesystem::perms;
    SetPermissions(path, perms::owner_read | perms::group_read | perms::others_read);
}

}  // namespace WexoTest
