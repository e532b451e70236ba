// File names between wide text and the bytes the kernel takes. Names are UTF-8; a byte that is
// not part of valid UTF-8 reads as U+DC80 + byte and is written back as that byte, so every
// existing name survives a round trip through wide text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/file_system.h"

namespace SystemIO::Native {

// Wide text to UTF-8. With keep_raw, U+DC80..U+DCFF become the raw bytes they stand for;
// without it (and for other code points that UTF-8 cannot carry) U+FFFD is written.
std::string ToUtf8(std::wstring_view text, bool keep_raw = true);
// UTF-8 to wide text. With keep_raw, invalid bytes become U+DC80 + byte; without it, U+FFFD.
std::wstring FromUtf8(std::string_view bytes, bool keep_raw = true);

}  // namespace SystemIO::Native

namespace SystemIO::Native {

// The names in a folder ("." and ".." included), sorted ordinally as wide text. False when the
// folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::wstring>& names);
// The file-system layer's calls over native path strings.
inline unsigned AttributesOf(const std::string& path) {
    return Platform::Win32::AttributesOf(path.c_str());
}
inline bool CopyFileBytes(const std::string& from, const std::string& to, bool overwrite) {
    return Platform::Win32::CopyFileBytes(from.c_str(), to.c_str(), overwrite);
}
inline bool ReplaceByRename(const std::string& from, const std::string& to) {
    return Platform::Win32::ReplaceByRename(from.c_str(), to.c_str());
}

}  // namespace SystemIO::Native
