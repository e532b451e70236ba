// Font package files for tests, built byte by byte with the zip fixture, so a package can hold
// any font.xml text and MIME type, broken ones included.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace WexoTest {

inline constexpr const char* kFontPackageType = "application/x-vnd.basko.tpk.font+zip";

// A font.xml text: the declaration and a "fonts" root in the font namespace around `elements`.
std::string FontXml(const std::string& elements);

// Writes a zip archive with a stored "mimetype" (none when `mimeType` is null) and, when given,
// "content/font.xml".
void WriteFontPackage(const std::filesystem::path& path, const std::optional<std::string>& fontXml,
                      const char* mimeType = kFontPackageType);

}  // namespace WexoTest
