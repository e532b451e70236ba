// Shortcut (.lnk) files in the Shell Link binary format: a header with the link class id, and a
// LinkInfo block carrying the target as a local base path in the ANSI code page and in UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SystemIO::ShellLink {

// What the header records about the target.
struct TargetInfo {
    bool folder = false;
    uint64_t size = 0;
    int64_t write_time = 0;  // FILETIME ticks, 0 when unknown
};

// The bytes of a link to the target path.
std::vector<uint8_t> Build(std::wstring_view target, const TargetInfo& info);
// The target path recorded in a link's bytes: the local base path and its suffix, or the network
// share name and the suffix. Empty when the bytes are not a link or carry no such path; every
// size and offset is checked against the data.
std::wstring ReadTarget(const uint8_t* data, size_t size);

}  // namespace SystemIO::ShellLink
