// Builds zip archives byte by byte from a description, independently of the zip engine, so
// tests and the fuzz seeds can make well-formed archives and archives broken on purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace WexoTest::ZipFixture {

using Bytes = std::vector<uint8_t>;

struct Extra {
    uint16_t tag = 0;
    Bytes data{};
    // Unset: the data's size; a larger value makes the field run past the extra area.
    std::optional<uint16_t> declaredSize{};
};

struct Entry {
    std::string name{};
    std::string comment{};
    // Stored as the entry's data after its local header.
    std::string data{};
    uint16_t versionNeeded = 20;
    uint16_t flags = 0x0800;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0x21;  // 1980-01-01
    // Unset values are those of `data` and of where the local header lands.
    std::optional<uint32_t> crc{};
    std::optional<uint32_t> compressedSize{};
    std::optional<uint32_t> uncompressedSize{};
    std::optional<uint32_t> localHeaderOffset{};
    uint16_t diskStart = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    // Central header only.
    std::vector<Extra> extras{};
    uint32_t signature = 0x02014B50;
};

struct Zip64 {
    uint32_t signature = 0x06064B50;
    // The record's "size of the rest" field; unset: what the record holds.
    std::optional<uint64_t> restSize{};
    uint16_t versionNeeded = 45;
    // Written (with the version 2 fields) only when the version is 62 or more.
    uint16_t method = 0;
    uint32_t locatorDisk = 0;
    // Unset values are the real ones.
    std::optional<uint64_t> entries{};
    std::optional<uint64_t> directorySize{};
    std::optional<uint64_t> directoryOffset{};
};

struct Archive {
    std::vector<Entry> entries{};
    std::string comment{};
    // Unset: the comment's length.
    std::optional<uint16_t> commentLength{};
    uint16_t disk = 0;
    uint16_t directoryDisk = 0;
    // Unset: the real values, or 0xFFFF / 0xFFFFFFFF when a zip64 record is written.
    std::optional<uint16_t> diskEntries{};
    std::optional<uint16_t> totalEntries{};
    std::optional<uint32_t> directorySize{};
    std::optional<uint32_t> directoryOffset{};
    std::optional<Zip64> zip64{};
};

Bytes Build(const Archive& archive);

uint32_t Crc32(const std::string& bytes);
// zlib's raw deflate (no header, as in zip entries) at a level.
std::string RawDeflate(const std::string& data, int level = 6);
Bytes ToBytes(const std::string& text);
// The zip64 field's data: the given 64-bit values in order.
Extra Zip64Extra(const std::vector<uint64_t>& values);
// An NTFS field with the three times; `size` cuts or pads its data.
Extra NtfsExtra(uint64_t modified, uint64_t accessed, uint64_t created, size_t size = 32);
// A unicode path (0x7075) or comment (0x6375) field over `text` checked against `crcOf`.
Extra UnicodeExtra(uint16_t tag, const std::string& crcOf, const std::string& text);

// A few well-formed and broken archives, named, for fuzz seeds.
std::vector<std::pair<std::string, Bytes>> SeedArchives();

}  // namespace WexoTest::ZipFixture
