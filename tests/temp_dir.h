// A fresh folder under the temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace WexoTest {

class TempDir {
public:
    TempDir();
    // A fresh folder under `parent` instead.
    explicit TempDir(const std::filesystem::path& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file below the folder (creating parent folders) and answers its full path.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Whether two existing paths lie on one file system (a rename between them cannot fail with
// EXDEV).
bool SameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b);

// The contents of a file, empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);

}  // namespace WexoTest
