#include "containers/zip/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <optional>

#include "containers/zip/zip_file.h"
#include "containers/zip/zip_format.h"
#include "containers/zip/zip_read_stream.h"
#include "containers/zip/zip_write_stream.h"
#include "foundation/io/url.h"
#include "foundation/streams/file_stream.h"
#include "foundation/text/conversions.h"
#include "platform/byte_cursor.h"
#include "platform/win/codepage.h"

using namespace ZipFormat;
using WexoUtils::ByteReader;
using WexoUtils::ByteWriter;
using WexoUtils::Time;
using WexoUtils::TimeZone;

namespace {

using String = ZipArchive::String;

// FNV-1a over the code units of the name with ASCII letters lower-cased, as entry names meet.
uint64_t FoldedNameHash(const wchar_t* name, size_t length) {
    uint64_t hash = 14695981039346656037u;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<uint32_t>(WexoPlatform::details::AsciiLower(name[i]));
        hash *= 1099511628211u;
    }
    return hash;
}

// Headers are gathered in memory and written in pieces of about this size.
constexpr size_t kWriteChunk = 1 << 20;

uint32_t Saturate32(uint64_t value) {
    return value > kMax32 ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(value);
}
uint16_t Saturate16(uint64_t value) {
    return value > kMax16 ? static_cast<uint16_t>(kMax16) : static_cast<uint16_t>(value);
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32_z(0, data, size));
}

// A central directory up to this size is allocated whole before it is read.
constexpr uint64_t kDirectReadLimit = 1 << 16;

// Exactly `size` bytes at `offset`; the caller has checked that they lie inside the stream.
bool ReadExactAt(WexoUtils::Stream& stream, uint64_t offset, uint8_t* out, size_t size) {
    uint64_t got = 0;
    return ZipArchive::ReadAt(stream, offset, out, size, got) && got == size;
}

String DecodeText(const uint8_t* bytes, size_t size, uint32_t codePage) {
    if (size == 0) return String();
    return WexoUtils::String::MultiByteToWide(reinterpret_cast<const char*>(bytes),
                                              static_cast<int>(size), codePage);
}

// DOS dates cover 1980 to 2107; times outside a margin around that range are refused before
// the local-time conversion, which would overflow on extreme values.
constexpr int64_t kDosEarliestTicks = 119'600'064'000'000'000;  // 1980-01-01 UTC minus 1 day
constexpr int64_t kDosLatestTicks = 160'000'000'000'000'000;    // after 2108-01-01 UTC

struct DosDateTime {
    uint16_t time = 0;
    uint16_t date = 0;
};

DosDateTime ToDos(Time moment) {
    if (moment.Ticks() < kDosEarliestTicks || moment.Ticks() > kDosLatestTicks) return {};
    const SYSTEMTIME st = moment.ToSystemTime(TimeZone::Local);
    if (st.wYear < 1980 || st.wYear > 2107) return {};
    return {static_cast<uint16_t>(st.wHour * 2048 + st.wMinute * 32 + st.wSecond / 2),
            static_cast<uint16_t>((st.wYear - 1980) * 512 + st.wMonth * 32 + st.wDay)};
}

Time FromDos(uint16_t time, uint16_t date) {
    SYSTEMTIME st{};
    st.wSecond = static_cast<WORD>(2 * (time & 31));
    st.wMinute = static_cast<WORD>((time >> 5) & 63);
    st.wHour = static_cast<WORD>(time >> 11);
    st.wDay = static_cast<WORD>(date & 31);
    st.wMonth = static_cast<WORD>((date >> 5) & 15);
    st.wYear = static_cast<WORD>((date >> 9) + 1980);
    return Time::FromSystemTime(st, TimeZone::Local);
}

// The values of the zip64 end record that the end record may defer to.
struct Zip64End {
    uint64_t diskEntries = 0;
    uint64_t totalEntries = 0;
    uint64_t directorySize = 0;
    uint64_t directoryOffset = 0;
};

enum class Zip64Result { Absent, Found, Refused };

// The locator's 20 bytes are given; reads the record it points at.
Zip64Result ReadZip64End(WexoUtils::Stream& stream, uint64_t streamSize, const uint8_t* locator,
                         Zip64End& out) {
    ByteReader loc(locator, kZip64LocatorSize);
    if (loc.ReadU32() != kZip64LocatorSignature) return Zip64Result::Absent;
    loc.Seek(kLocatorDisk);
    if (loc.ReadU32() != 0) return Zip64Result::Refused;
    loc.Seek(kLocatorOffset);
    const uint64_t offset = loc.ReadU64();
    if (offset > streamSize || streamSize - offset < kZip64EndSize) return Zip64Result::Absent;

    uint8_t head[kZip64EndHead];
    if (!ReadExactAt(stream, offset, head, sizeof head)) return Zip64Result::Absent;
    ByteReader h(head, sizeof head);
    if (h.ReadU32() != kZip64EndSignature) return Zip64Result::Absent;
    const uint64_t rest = h.ReadU64();
    if (rest < kZip64EndRestSize) return Zip64Result::Absent;
    // Only the fields read are fetched; a larger record holds data this reader does not use.
    const uint64_t recordSize = std::min<uint64_t>(kZip64EndHead + rest, kZip64EndV2Size);
    if (streamSize - offset < recordSize) return Zip64Result::Absent;
    uint8_t record[kZip64EndV2Size];
    if (!ReadExactAt(stream, offset, record, static_cast<size_t>(recordSize)))
        return Zip64Result::Absent;

    ByteReader r(record, static_cast<size_t>(recordSize));
    r.Seek(kZip64EndVersionNeeded);
    const uint8_t version = static_cast<uint8_t>(r.ReadU16() & 0xFF);
    r.Skip(8);  // this disk, disk of the directory
    out.diskEntries = r.ReadU64();
    out.totalEntries = r.ReadU64();
    out.directorySize = r.ReadU64();
    out.directoryOffset = r.ReadU64();
    if (version >= kZip64EndV2Version) {
        // A compressed or encrypted directory cannot be read here.
        r.Seek(kZip64EndMethod);
        const uint16_t method = r.Remaining() >= 2 ? r.ReadU16() : 0;
        r.Seek(kZip64EndAlgorithm);
        const uint16_t algorithm = r.Remaining() >= 2 ? r.ReadU16() : 0;
        if (method != 0 || algorithm != 0) return Zip64Result::Refused;
    }
    return Zip64Result::Found;
}

// The fields of the central header that the extra block and the entry take.
struct CentralHeader {
    uint16_t versionNeeded, flags, method, dosTime, dosDate;
    uint32_t crc, compressedSize, uncompressedSize;
    uint16_t nameLength, extraLength, commentLength, diskStart, internalAttributes;
    uint32_t externalAttributes, localHeaderOffset;
};

CentralHeader ReadCentralFields(ByteReader& r) {
    CentralHeader h;
    r.Skip(6);  // signature, version made by
    h.versionNeeded = r.ReadU16();
    h.flags = r.ReadU16();
    h.method = r.ReadU16();
    h.dosTime = r.ReadU16();
    h.dosDate = r.ReadU16();
    h.crc = r.ReadU32();
    h.compressedSize = r.ReadU32();
    h.uncompressedSize = r.ReadU32();
    h.nameLength = r.ReadU16();
    h.extraLength = r.ReadU16();
    h.commentLength = r.ReadU16();
    h.diskStart = r.ReadU16();
    h.internalAttributes = r.ReadU16();
    h.externalAttributes = r.ReadU32();
    h.localHeaderOffset = r.ReadU32();
    return h;
}

// Walks the central extra area: consumes the zip64, NTFS and unicode fields into the entry and
// stores the others. True when an NTFS field gave the entry its three times.
bool ReadExtraFields(const CentralHeader& h, const uint8_t* nameBytes, const uint8_t* extra,
                     const uint8_t* commentBytes, ZipEntry& entry) {
    ByteReader walk(extra, h.extraLength);
    bool times = false;
    while (walk.Remaining() >= 4) {
        const uint16_t tag = walk.ReadU16();
        const uint16_t size = walk.ReadU16();
        if (size > walk.Remaining()) break;
        const uint8_t* data = extra + walk.Tell();
        walk.Skip(size);
        ByteReader field(data, size);
        if (tag == kTagZip64) {
            // Each flagged value has its place whether or not the data reaches it.
            auto take = [&field](uint64_t& value) {
                if (!field.Failed() && field.Remaining() >= 8) {
                    value = field.ReadU64();
                } else {
                    field.Skip(8);
                }
            };
            if (h.uncompressedSize == kMax32) take(entry.uncompressedSize);
            if (h.compressedSize == kMax32) take(entry.compressedSize);
            if (h.localHeaderOffset == kMax32) take(entry.localHeaderOffset);
        } else if (tag == kTagNtfs && size >= kNtfsDataSize) {
            field.Skip(4);
            const uint16_t attribute = field.ReadU16();
            const uint16_t attributeSize = field.ReadU16();
            if (attribute == kNtfsTimesTag && attributeSize == kNtfsTimesSize) {
                entry.modified = Time::FromTicks(static_cast<int64_t>(field.ReadU64()));
                entry.accessed = Time::FromTicks(static_cast<int64_t>(field.ReadU64()));
                entry.created = Time::FromTicks(static_cast<int64_t>(field.ReadU64()));
                times = true;
            }
        } else if ((tag == kTagUnicodePath || tag == kTagUnicodeComment) &&
                   size >= kUnicodeFieldHead) {
            const bool path = tag == kTagUnicodePath;
            const uint8_t version = field.ReadU8();
            const uint32_t crc = field.ReadU32();
            const uint32_t expected =
                path ? Crc32(nameBytes, h.nameLength) : Crc32(commentBytes, h.commentLength);
            if (version == kUnicodeFieldVersion && crc == expected) {
                String text =
                    DecodeText(data + kUnicodeFieldHead, size - kUnicodeFieldHead, CP_UTF8);
                (path ? entry.name : entry.comment) = text;
            }
        } else {
            entry.extraFields.push_back({tag, std::vector<uint8_t>(data, data + size)});
        }
    }
    return times;
}

// Reads the directory's headers; false when one does not fit or lacks its signature.
bool ReadEntries(const std::vector<uint8_t>& directory, uint64_t count,
                 std::vector<ZipEntry>& entries) {
    ByteReader r(directory.data(), directory.size());
    for (uint64_t i = 0; i < count; ++i) {
        const size_t start = r.Tell();
        if (r.Remaining() < kCentralHeaderSize) return false;
        if (r.ReadU32() != kCentralHeaderSignature) return false;
        r.Seek(start);
        const CentralHeader h = ReadCentralFields(r);
        const size_t variable = static_cast<size_t>(h.nameLength) + h.extraLength + h.commentLength;
        if (r.Remaining() < variable) return false;
        const uint8_t* nameBytes = directory.data() + r.Tell();
        const uint8_t* extra = nameBytes + h.nameLength;
        const uint8_t* commentBytes = extra + h.extraLength;
        r.Skip(variable);

        if ((h.flags & kFlagsUnsupported) != 0 ||
            (h.method != kMethodStored && h.method != kMethodDeflated)) {
            continue;
        }
        ZipEntry entry;
        entry.versionNeeded = h.versionNeeded;
        entry.flags = static_cast<uint16_t>(h.flags & ~kFlagDataDescriptor);
        entry.method = h.method;
        entry.crc32 = h.crc;
        entry.compressedSize = h.compressedSize;
        entry.uncompressedSize = h.uncompressedSize;
        entry.internalAttributes = h.internalAttributes;
        entry.externalAttributes = h.externalAttributes;
        entry.localHeaderOffset = h.localHeaderOffset;
        // Without the UTF-8 flag the format's own default, as other readers take it.
        const uint32_t codePage = (h.flags & kFlagUtf8) != 0 ? CP_UTF8 : kCodePageIbmPc;
        entry.name = DecodeText(nameBytes, h.nameLength, codePage);
        entry.comment = DecodeText(commentBytes, h.commentLength, codePage);
        // The DOS time is local time: its conversion asks for the zone, so it is made only for
        // entries without the NTFS times that supersede it.
        if (!ReadExtraFields(h, nameBytes, extra, commentBytes, entry))
            entry.modified = entry.accessed = entry.created = FromDos(h.dosTime, h.dosDate);
        entries.push_back(std::move(entry));
    }
    return true;
}

// Appends one 16-bit length-prefixed piece; false when it does not fit the length field.
bool FitsLength(size_t size) { return size <= kMax16; }

// An entry's name and comment as the headers store them, and the flags that say how.
struct StoredText {
    WexoPlatform::WexoStringT<char> name, comment;
    uint16_t flags = 0;
};

// The bytes of `text` in CP437 when every character has one there; false otherwise.
bool EncodeIbmPc(const String& text, WexoPlatform::WexoStringT<char>& out) {
    out = WexoUtils::String::WideToMultiByte(text, kCodePageIbmPc);
    return DecodeText(reinterpret_cast<const uint8_t*>(out.GetString()),
                      static_cast<size_t>(out.GetLength()), kCodePageIbmPc) == text;
}

bool IsAscii(const String& text) {
    return std::all_of(text.GetString(), text.GetString() + text.GetLength(),
                       [](wchar_t c) { return c >= 0 && c <= 0x7F; });
}

// An entry without the UTF-8 flag (one read so) whose name or comment is not ASCII is written
// back in CP437 while both fit it, so that a rewrite gives back the bytes it read; everything
// else is UTF-8 with the flag, as before.
StoredText EncodeEntryText(const ZipEntry& entry) {
    StoredText out;
    const uint16_t flags = static_cast<uint16_t>(entry.flags & ~kFlagUtf8);
    if ((entry.flags & kFlagUtf8) == 0 && !(IsAscii(entry.name) && IsAscii(entry.comment)) &&
        EncodeIbmPc(entry.name, out.name) && EncodeIbmPc(entry.comment, out.comment)) {
        out.flags = flags;
        return out;
    }
    out.name = WexoUtils::String::WideToMultiByte(entry.name, CP_UTF8);
    out.comment = WexoUtils::String::WideToMultiByte(entry.comment, CP_UTF8);
    out.flags = static_cast<uint16_t>(flags | kFlagUtf8);
    return out;
}

}  // namespace

bool ZipArchive::SeekTo(WexoUtils::Stream& stream, uint64_t offset) {
    ULARGE_INTEGER reached;
    return stream &&
           SUCCEEDED(static_cast<IStream*>(stream)->Seek(
               MakeLargeInteger(static_cast<int64_t>(offset)), STREAM_SEEK_SET, &reached)) &&
           reached.QuadPart == offset;
}

bool ZipArchive::ReadAt(WexoUtils::Stream& stream, uint64_t offset, uint8_t* out, uint64_t size,
                        uint64_t& got) {
    got = 0;
    auto* file = dynamic_cast<WexoUtils::FileStream*>(static_cast<IStream*>(stream));
    if (file == nullptr) return SeekTo(stream, offset) && stream.Read(out, size, got);
    while (got < size) {
        const ULONG want = static_cast<ULONG>(std::min<uint64_t>(size - got, UINT32_MAX));
        ULONG read = 0;
        if (FAILED(file->ReadAt(offset + got, out + got, want, &read))) return false;
        if (read == 0) break;
        got += std::min(read, want);
    }
    return true;
}

ZipArchive::ZipArchive(WexoUtils::Stream stream, bool readOnly)
    : stream(std::move(stream)), readOnly(readOnly) {}

bool ZipArchive::ReadCentralDirectory() {
    if (!stream) return false;
    ULARGE_INTEGER end;
    if (FAILED(static_cast<IStream*>(stream)->Seek(MakeLargeInteger(0), STREAM_SEEK_END, &end)))
        return false;
    const uint64_t size = end.QuadPart;
    if (size < 4) return false;
    if (size < kEndSize) return false;  // no end record fits

    // The end record: the signature nearest the end with room for the record behind it. The
    // buffer always reaches the end of the stream; `base` is its offset in the stream.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(size, kEndSearchLimit)));
    const uint64_t base = size - buffer.size();
    uint64_t have = 0;
    std::optional<uint64_t> endRecord;
    for (uint32_t block : kEndSearchBlocks) {
        if (have >= size || have >= kEndSearchLimit) break;
        const uint64_t take = std::min<uint64_t>(block, size - have);
        const uint64_t start = size - have - take;
        if (!ReadExactAt(stream, start, buffer.data() + (start - base), static_cast<size_t>(take)))
            return false;
        have += take;
        for (uint64_t p = std::min(start + take, size - kEndSize + 1); p-- > start;) {
            ByteReader sig(buffer.data() + (p - base), 4);
            if (sig.ReadU32() == kEndSignature) {
                endRecord = p;
                break;
            }
        }
        if (endRecord) break;
    }
    if (!endRecord) return false;

    ByteReader er(buffer.data() + (*endRecord - base), static_cast<size_t>(size - *endRecord));
    er.Seek(kEndDisk);
    const uint16_t disk = er.ReadU16();
    const uint16_t directoryDisk = er.ReadU16();
    uint64_t diskEntries = er.ReadU16();
    uint64_t totalEntries = er.ReadU16();
    uint64_t directorySize = er.ReadU32();
    uint64_t directoryOffset = er.ReadU32();
    er.Seek(kEndCommentLength);
    const uint16_t declaredComment = er.ReadU16();
    const size_t commentLength = std::min<size_t>(declaredComment, er.Remaining());
    String archiveComment =
        DecodeText(buffer.data() + (*endRecord - base) + kEndSize, commentLength, CP_ACP);

    // The zip64 locator sits right in front of the end record, which a comment can move below
    // the bytes read so far.
    uint8_t locator[kZip64LocatorSize];
    bool haveLocator = false;
    if (*endRecord >= size - have + kZip64LocatorSize) {
        std::copy_n(buffer.data() + (*endRecord - base - kZip64LocatorSize), kZip64LocatorSize,
                    locator);
        haveLocator = true;
    } else if (*endRecord > kZip64LocatorSize) {
        haveLocator = ReadExactAt(stream, *endRecord - kZip64LocatorSize, locator, sizeof locator);
    }
    if (haveLocator) {
        Zip64End z;
        switch (ReadZip64End(stream, size, locator, z)) {
            case Zip64Result::Refused:
                return false;
            case Zip64Result::Found:
                if (diskEntries == kMax16) diskEntries = z.diskEntries;
                if (totalEntries == kMax16) totalEntries = z.totalEntries;
                if (directorySize == kMax32) directorySize = z.directorySize;
                if (directoryOffset == kMax32) directoryOffset = z.directoryOffset;
                break;
            case Zip64Result::Absent:
                break;
        }
    }
    if (disk != 0 || directoryDisk != 0 || diskEntries != totalEntries) return false;

    // Sizes from the file are bounded by the stream before anything is allocated for them.
    if (directoryOffset > size || directorySize > size - directoryOffset) return false;
    if (totalEntries > directorySize / kCentralHeaderSize) return false;
    // A small directory is read at its offset in one go; a larger one is gathered as it
    // arrives, since a stream may report a size that it does not deliver.
    std::vector<uint8_t> directory;
    if (directorySize > 0 && directorySize <= kDirectReadLimit) {
        directory.resize(static_cast<size_t>(directorySize));
        if (!ReadExactAt(stream, directoryOffset, directory.data(), directory.size())) return false;
    } else if (directorySize > 0 &&
               (!SeekTo(stream, directoryOffset) || !stream.ReadAppend(directory, directorySize) ||
                directory.size() != directorySize)) {
        return false;
    }

    std::vector<ZipEntry> read;
    read.reserve(static_cast<size_t>(totalEntries));
    if (!ReadEntries(directory, totalEntries, read)) return false;

    entries_ = std::move(read);
    byName_.clear();
    byName_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) Index(i);
    comment = archiveComment;
    dataEnd = directoryOffset;
    return true;
}

void ZipArchive::BuildExtraBlock(const ZipEntry& entry, std::vector<uint8_t>& block, bool central) {
    ByteWriter w(block);
    // In a local header too when the name is not ASCII: a reader that compares the local name
    // with the central one takes the field for a name when it stands in one header only. Kept
    // out of ASCII names' local headers, which stay as they were (a leading "mimetype" entry's
    // text must start right after its name). Its size is fixed, so the local header keeps its
    // lengths when it is completed in place.
    if (central || !IsAscii(entry.name)) {
        w.WriteU16(kTagNtfs);
        w.WriteU16(kNtfsDataSize);
        w.WriteU32(0);
        w.WriteU16(kNtfsTimesTag);
        w.WriteU16(kNtfsTimesSize);
        w.WriteU64(static_cast<uint64_t>(entry.modified.Ticks()));
        w.WriteU64(static_cast<uint64_t>(entry.accessed.Ticks()));
        w.WriteU64(static_cast<uint64_t>(entry.created.Ticks()));
    }
    // A local header with a data descriptor carries no sizes, so it needs no zip64 field.
    if (central || (entry.flags & kFlagDataDescriptor) == 0) {
        const bool uncompressed = entry.uncompressedSize >= kMax32;
        const bool compressed = entry.compressedSize >= kMax32;
        const bool offset = central && entry.localHeaderOffset >= kMax32;
        const int values = static_cast<int>(uncompressed) + static_cast<int>(compressed) +
                           static_cast<int>(offset);
        if (values > 0) {
            w.WriteU16(kTagZip64);
            w.WriteU16(static_cast<uint16_t>(8 * values));
            if (uncompressed) w.WriteU64(entry.uncompressedSize);
            if (compressed) w.WriteU64(entry.compressedSize);
            if (offset) w.WriteU64(entry.localHeaderOffset);
        }
    }
    for (const ZipEntry::ExtraField& field : entry.extraFields) {
        w.WriteU16(field.tag);
        w.WriteU16(Saturate16(field.data.size()));
        w.WriteBytes(field.data.data(), std::min<size_t>(field.data.size(), kMax16));
    }
}

bool ZipArchive::WriteLocalHeader(const ZipEntry& entry, WexoUtils::Stream& stream, bool headerOnly,
                                  uint64_t* size) {
    const StoredText text = EncodeEntryText(entry);
    const auto& name = text.name;
    std::vector<uint8_t> extra;
    BuildExtraBlock(entry, extra, false);
    if (!FitsLength(static_cast<size_t>(name.GetLength())) || !FitsLength(extra.size()))
        return false;

    const bool descriptor = (entry.flags & kFlagDataDescriptor) != 0;
    const DosDateTime dos = ToDos(entry.modified);
    std::vector<uint8_t> record;
    record.reserve(kLocalHeaderSize + static_cast<size_t>(name.GetLength()) + extra.size());
    ByteWriter w(record);
    w.WriteU32(kLocalHeaderSignature);
    w.WriteU16(entry.versionNeeded);
    w.WriteU16(text.flags);
    w.WriteU16(entry.method);
    w.WriteU16(dos.time);
    w.WriteU16(dos.date);
    w.WriteU32(descriptor ? 0 : entry.crc32);
    w.WriteU32(descriptor ? 0 : Saturate32(entry.compressedSize));
    w.WriteU32(descriptor ? 0 : Saturate32(entry.uncompressedSize));
    w.WriteU16(static_cast<uint16_t>(name.GetLength()));
    w.WriteU16(static_cast<uint16_t>(extra.size()));
    if (!headerOnly) {
        w.WriteBytes(name.GetString(), static_cast<size_t>(name.GetLength()));
        w.WriteBytes(extra.data(), extra.size());
    }
    if (size) *size = record.size();
    return stream && stream.Write(record.data(), record.size());
}

bool ZipArchive::WriteCentralDirectory() {
    if (!stream || !ZipArchive::SeekTo(stream, dataEnd)) return false;
    std::vector<uint8_t> out;
    uint64_t written = 0;
    auto flush = [&]() {
        if (!out.empty() && !stream.Write(out.data(), out.size())) return false;
        written += out.size();
        out.clear();
        return true;
    };

    bool zip64 = entries_.size() > kMaxEntriesWithoutZip64 || dataEnd >= kMax32;
    std::vector<uint8_t> extra;
    for (const ZipEntry& entry : entries_) {
        const StoredText text = EncodeEntryText(entry);
        const auto& name = text.name;
        const auto& entryComment = text.comment;
        extra.clear();
        BuildExtraBlock(entry, extra, true);
        // A length that does not fit its field would cut the text or the block silently.
        if (!FitsLength(static_cast<size_t>(name.GetLength())) || !FitsLength(extra.size()) ||
            !FitsLength(static_cast<size_t>(entryComment.GetLength()))) {
            return false;
        }
        zip64 = zip64 || entry.compressedSize >= kMax32 || entry.uncompressedSize >= kMax32 ||
                entry.localHeaderOffset >= kMax32;
        const DosDateTime dos = ToDos(entry.modified);
        ByteWriter w(out);
        w.WriteU32(kCentralHeaderSignature);
        w.WriteU16(kVersionMadeBy);
        w.WriteU16(entry.versionNeeded);
        w.WriteU16(text.flags);
        w.WriteU16(entry.method);
        w.WriteU16(dos.time);
        w.WriteU16(dos.date);
        w.WriteU32(entry.crc32);
        w.WriteU32(Saturate32(entry.compressedSize));
        w.WriteU32(Saturate32(entry.uncompressedSize));
        w.WriteU16(static_cast<uint16_t>(name.GetLength()));
        w.WriteU16(static_cast<uint16_t>(extra.size()));
        w.WriteU16(static_cast<uint16_t>(entryComment.GetLength()));
        w.WriteU16(0);  // disk number start
        w.WriteU16(entry.internalAttributes);
        w.WriteU32(entry.externalAttributes);
        w.WriteU32(Saturate32(entry.localHeaderOffset));
        w.WriteBytes(name.GetString(), static_cast<size_t>(name.GetLength()));
        w.WriteBytes(extra.data(), extra.size());
        w.WriteBytes(entryComment.GetString(), static_cast<size_t>(entryComment.GetLength()));
        if (out.size() >= kWriteChunk && !flush()) return false;
    }
    if (!flush()) return false;
    const uint64_t directorySize = written;
    zip64 = zip64 || directorySize >= kMax32;

    ByteWriter w(out);
    const uint64_t count = entries_.size();
    if (zip64) {
        const uint64_t recordOffset = dataEnd + directorySize;
        w.WriteU32(kZip64EndSignature);
        w.WriteU64(kZip64EndRestSize);
        w.WriteU16(kVersionMadeBy);
        w.WriteU16(kVersionZip64);
        w.WriteU32(0);
        w.WriteU32(0);
        w.WriteU64(count);
        w.WriteU64(count);
        w.WriteU64(directorySize);
        w.WriteU64(dataEnd);
        w.WriteU32(kZip64LocatorSignature);
        w.WriteU32(0);
        w.WriteU64(recordOffset);
        w.WriteU32(1);
    }
    const auto archiveComment = WexoUtils::String::WideToMultiByte(comment, CP_ACP);
    const size_t commentLength =
        std::min<size_t>(static_cast<size_t>(archiveComment.GetLength()), kMax16);
    w.WriteU32(kEndSignature);
    w.WriteU16(0);
    w.WriteU16(0);
    w.WriteU16(Saturate16(count));
    w.WriteU16(Saturate16(count));
    w.WriteU32(Saturate32(directorySize));
    w.WriteU32(Saturate32(dataEnd));
    w.WriteU16(static_cast<uint16_t>(commentLength));
    w.WriteBytes(archiveComment.GetString(), commentLength);
    if (!flush()) return false;
    return stream.SetSize(dataEnd + written);
}

ZipEntry* ZipArchive::FindEntry(const wchar_t* name) {
    if (name == nullptr) return nullptr;
    const size_t length = std::wcslen(name);
    const auto found = byName_.find(FoldedNameHash(name, length));
    if (found == byName_.end()) return nullptr;
    for (size_t position : found->second) {
        ZipEntry& entry = entries_[position];
        if (entry.IsLive() &&
            WexoPlatform::details::RunsEqualNoCase(
                entry.name.GetString(), static_cast<size_t>(entry.name.GetLength()), name, length))
            return &entry;
    }
    return nullptr;
}

std::vector<ZipEntry> ZipArchive::LiveEntries() const {
    std::vector<ZipEntry> live;
    for (const ZipEntry& entry : entries_) {
        if (entry.IsLive()) live.push_back(entry);
    }
    return live;
}

String ZipArchive::GetPath() const { return WexoUtils::Url::ToPath(GetStreamUrl(stream)); }

String ZipArchive::GetStreamUrl(const WexoUtils::Stream& stream) {
    if (!stream) return String();
    void* located = nullptr;
    if (FAILED(static_cast<IStream*>(stream)->QueryInterface(WexoUtils::IID_IStreamResourceLocator,
                                                             &located)) ||
        located == nullptr) {
        return String();
    }
    auto* locator = static_cast<WexoUtils::IStreamResourceLocator*>(located);
    const String url = locator->GetUrl();
    locator->Release();
    return url;
}

ZipEntry& ZipArchive::AddEntry(ZipEntry entry) {
    entries_.push_back(std::move(entry));
    Index(entries_.size() - 1);
    return entries_.back();
}

void ZipArchive::Index(size_t position) {
    const String& name = entries_[position].name;
    byName_[FoldedNameHash(name.GetString(), static_cast<size_t>(name.GetLength()))].push_back(
        position);
}

WexoUtils::Stream ZipArchive::OpenEntryReader(ZipArchive* archive, ZipFile file,
                                              const wchar_t* name, bool raw, bool seekable) {
    const ZipEntry* entry = archive ? archive->FindEntry(name) : nullptr;
    if (entry == nullptr || entry->pending) return WexoUtils::Stream();
    // A clone of a file shares the original's position and would cost a descriptor: a reader of
    // a file reads through the archive's own stream, as writers do, at offsets that leave its
    // position alone. Other streams give each reader a position of its own.
    const bool onFile =
        dynamic_cast<WexoUtils::FileStream*>(static_cast<IStream*>(archive->stream)) != nullptr;
    auto* reader =
        new ZipReadStream(std::move(file), onFile ? archive->stream : archive->stream.Clone(),
                          *entry, archive->dataEnd, raw, seekable);
    WexoUtils::Stream stream(reader, false);
    if (!reader->Start()) return WexoUtils::Stream();
    return stream;
}

WexoUtils::Stream ZipArchive::CreateEntryWriter(ZipArchive* archive, ZipFile file,
                                                const ZipEntry& entry, bool raw, bool seekable) {
    if (archive == nullptr || archive->readOnly || !archive->stream) return WexoUtils::Stream();
    ZipEntry pending = entry;
    pending.localHeaderOffset = archive->dataEnd;
    pending.deleted = false;
    pending.failed = false;
    pending.pending = true;
    const bool deflated = pending.method == kMethodDeflated && !raw;
    // Only a stored entry written with seeks reads what lay beyond the old end.
    const uint64_t oldEnd = seekable && !raw && !deflated ? archive->stream.GetSize() : 0;
    uint64_t headerSize = 0;
    if (!ZipArchive::SeekTo(archive->stream, archive->dataEnd) ||
        !WriteLocalHeader(pending, archive->stream, false, &headerSize)) {
        return WexoUtils::Stream();
    }
    const uint64_t dataStart = archive->dataEnd + headerSize;
    if (!raw) {
        pending.crc32 = 0;
        pending.compressedSize = pending.uncompressedSize = 0;
    }
    // The archive's own stream, not a clone: a clone of a file shares its position anyway, and
    // every write is placed by a seek first.
    auto* writer = new ZipWriteStream(std::move(file), nullptr, archive->stream, pending,
                                      archive->entries_.size(), raw, seekable, oldEnd);
    WexoUtils::Stream stream(writer, false);
    if (deflated && !writer->StartDeflate(*archive)) {
        return WexoUtils::Stream();  // the writer finishes on nothing: no archive yet
    }
    writer->SetDataStart(dataStart);
    writer->Attach(archive);
    archive->modified = true;
    archive->AddEntry(pending);
    ++archive->pendingWriters_;
    return stream;
}

bool ZipArchive::FinishEntry(ZipArchive* archive, size_t position, const ZipEntry& entry,
                             WexoUtils::Stream& stream, uint64_t dataEnd) {
    if (archive == nullptr || position >= archive->entries_.size()) return false;
    ZipEntry& recorded = archive->entries_[position];
    if (!recorded.IsLive() || !recorded.pending) return false;
    recorded = entry;
    recorded.pending = false;
    --archive->pendingWriters_;
    bool ok = !entry.failed;
    if ((entry.flags & kFlagDataDescriptor) != 0) {
        std::vector<uint8_t> descriptor;
        ByteWriter w(descriptor);
        w.WriteU32(kDataDescriptorSignature);
        w.WriteU32(entry.crc32);
        w.WriteU64(entry.compressedSize);
        w.WriteU64(entry.uncompressedSize);
        ok = stream.Write(descriptor.data(), descriptor.size()) && ok;
        dataEnd += descriptor.size();
    }
    archive->dataEnd = dataEnd;
    // The next writer and the central directory seek to the data end themselves.
    ok = ZipArchive::SeekTo(stream, entry.localHeaderOffset) &&
         WriteLocalHeader(entry, stream, true) && ok;
    if (!ok) recorded.failed = true;
    return ok;
}

bool ZipArchive::CopyEntriesTo(ZipArchive* output, const ZipFile& file) {
    for (const ZipEntry& entry : LiveEntries()) {
        WexoUtils::Stream reader = OpenEntryReader(this, file, entry.name, true, false);
        if (!reader) return false;
        WexoUtils::Stream writer = CreateEntryWriter(output, file, entry, true, false);
        if (!writer) return false;
        const bool copied = reader.CopyTo(writer, nullptr);
        writer = WexoUtils::Stream();
        if (!copied || output->entries_.back().failed) return false;
    }
    return true;
}

int ZipArchive::RemoveEntries(const String& name) {
    int removed = 0;
    const bool folder = name.GetLength() > 0 && name[name.GetLength() - 1] == L'/';
    auto remove = [&](ZipEntry& entry) {
        if (entry.IsLive() && !entry.pending && ZipFile::EntryNameMatches(entry.name, name)) {
            MarkDeleted(entry);
            ++removed;
        }
    };
    if (folder) {
        for (ZipEntry& entry : entries_) remove(entry);
    } else {
        const auto found =
            byName_.find(FoldedNameHash(name.GetString(), static_cast<size_t>(name.GetLength())));
        if (found != byName_.end()) {
            for (size_t position : found->second) remove(entries_[position]);
        }
    }
    if (removed > 0) modified = true;
    return removed;
}

bool ZipArchive::HasFailedEntry() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const ZipEntry& e) { return e.IsLive() && e.failed; });
}

void ZipArchive::DeflateEnd::operator()(z_stream_s* state) const {
    deflateEnd(state);
    delete state;
}

ZipArchive::Deflater ZipArchive::TakeDeflater(int level, std::vector<uint8_t>& output) {
    output = std::move(spareOutput_);
    spareOutput_ = {};
    if (spareDeflater_ && spareLevel_ == level && deflateReset(spareDeflater_.get()) == Z_OK)
        return std::move(spareDeflater_);
    spareDeflater_.reset();
    Deflater state(new z_stream{});
    if (deflateInit2(state.get(), level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    return state;
}

void ZipArchive::KeepDeflater(Deflater state, int level, std::vector<uint8_t> output) {
    spareDeflater_ = std::move(state);
    spareLevel_ = level;
    spareOutput_ = std::move(output);
}

void ZipArchive::ReleaseStream() {
    stream = WexoUtils::Stream();
    spareDeflater_.reset();
    // A fresh vector, not `= {}`: assigning an empty list keeps the allocation.
    spareOutput_ = std::vector<uint8_t>();
}

void ZipArchive::MarkDeleted(ZipEntry& entry) {
    if (entry.deleted) return;
    entry.deleted = true;
    ++deletedCount_;
    modified = true;
}
