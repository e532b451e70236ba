// The on-disk layout of zip records as this engine reads and writes them: signatures, record
// sizes, field offsets, flag bits and extra-field tags. All integers are little-endian.
#pragma once

#include <cstdint>

namespace ZipFormat {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kEndSignature = 0x06054B50;

constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kDataDescriptorSize = 24;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kZip64EndSize = 56;
constexpr uint32_t kZip64LocatorSize = 20;
constexpr uint32_t kEndSize = 22;

// Local header fields.
constexpr uint32_t kLocalNameLength = 26;
constexpr uint32_t kLocalExtraLength = 28;

// Central header fields.
constexpr uint32_t kCentralVersionNeeded = 6;
constexpr uint32_t kCentralNameLength = 28;
constexpr uint32_t kCentralDiskStart = 34;
constexpr uint32_t kCentralLocalOffset = 42;

// End record fields.
constexpr uint32_t kEndDisk = 4;
constexpr uint32_t kEndCommentLength = 20;

// Zip64 end record: the signature and the size of the rest come first; the version 2 record
// adds the compression method at 56 and the encryption algorithm at 74.
constexpr uint32_t kZip64EndHead = 12;
constexpr uint32_t kZip64EndRestSize = kZip64EndSize - kZip64EndHead;
constexpr uint32_t kZip64EndVersionNeeded = 14;
constexpr uint32_t kZip64EndMethod = 56;
constexpr uint32_t kZip64EndAlgorithm = 74;
constexpr uint32_t kZip64EndV2Size = 76;
constexpr uint8_t kZip64EndV2Version = 62;

// Locator fields.
constexpr uint32_t kLocatorDisk = 4;
constexpr uint32_t kLocatorOffset = 8;

// The end record search reads blocks of these sizes backwards from the end of the stream.
constexpr uint32_t kEndSearchBlocks[] = {42, 4096, 4096, 8192, 16384, 32768};
constexpr uint32_t kEndSearchLimit = 42 + 4096 + 4096 + 8192 + 16384 + 32768;

constexpr uint16_t kVersionMadeBy = 45;
constexpr uint16_t kVersionDefault = 20;
constexpr uint16_t kVersionZip64 = 45;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagLevelMask = 0x0006;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;
// The code page of names and comments stored without kFlagUtf8.
constexpr uint32_t kCodePageIbmPc = 437;
// Encrypted, patched data, strong encryption, masked local header: such entries are dropped.
constexpr uint16_t kFlagsUnsupported = 0x2061;

constexpr uint16_t kTagZip64 = 0x0001;
constexpr uint16_t kTagNtfs = 0x000A;
constexpr uint16_t kTagUnicodePath = 0x7075;
constexpr uint16_t kTagUnicodeComment = 0x6375;

// NTFS field: 4 reserved bytes, then attribute 1 of 24 bytes holding three FILETIMEs.
constexpr uint16_t kNtfsDataSize = 32;
constexpr uint16_t kNtfsTimesTag = 1;
constexpr uint16_t kNtfsTimesSize = 24;
// Unicode path and comment fields: a version byte and the CRC-32 of the header's bytes.
constexpr uint16_t kUnicodeFieldHead = 5;
constexpr uint8_t kUnicodeFieldVersion = 1;

constexpr uint64_t kMax16 = 0xFFFF;
constexpr uint64_t kMax32 = 0xFFFFFFFF;
// Entry counts above this need the zip64 end record.
constexpr uint64_t kMaxEntriesWithoutZip64 = 65534;

}  // namespace ZipFormat
