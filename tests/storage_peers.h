// The compound-file peers of the tests: gsf (libgsf) writes storage files, olefile (the Debian
// interpreter's module) reads them, so the reader is checked against two other implementations.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace WexoTest {

// `gsf createole` of the files into `out`; each file becomes a stream named as the file.
// Throws std::runtime_error when gsf fails.
void GsfCreateOle(const std::filesystem::path& out,
                  const std::vector<std::filesystem::path>& files);
// The bytes of a root-storage stream as olefile reads them; throws std::runtime_error when
// olefile refuses the file or has no such stream.
std::string OlefileStream(const std::filesystem::path& file, const std::string& stream);

}  // namespace WexoTest
