// One entry of a zip archive as the engine keeps it in memory: the fields of its central
// directory header, its three times and the extra fields it writes back unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/core/time.h"
#include "foundation/strings/wexo_string.h"

struct ZipEntry {
    // An extra field the reader did not consume, written back after the engine's own fields.
    struct ExtraField {
        uint16_t tag = 0;
        std::vector<uint8_t> data{};

        friend bool operator==(const ExtraField&, const ExtraField&) = default;
    };

    WexoPlatform::WexoStringT<wchar_t> name{};
    WexoPlatform::WexoStringT<wchar_t> comment{};
    WexoUtils::Time modified{};
    WexoUtils::Time accessed{};
    WexoUtils::Time created{};
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint16_t internalAttributes = 0;
    // The low byte holds the MS-DOS attribute bits.
    uint32_t externalAttributes = 0;
    uint64_t localHeaderOffset = 0;
    std::vector<ExtraField> extraFields{};
    // Removed: skipped by every lookup and never copied.
    bool deleted = false;
    // A write stream is still open on it: its sizes and CRC are not final.
    bool pending = false;
    // Its writer could not complete the data; the file cannot be committed while it is live.
    bool failed = false;

    bool IsLive() const { return !deleted; }
};
