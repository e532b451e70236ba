/*
 * Builds zip archives in memory field by field, including ones whose headers contradict their
 * contents. Build writes a local header and data for each entry, then the central directory, an
 * optional zip64 record with its locator, and the end record; the later parts record offsets and
 * sizes gathered while the earlier ones were written. Optional fields of Entry, Archive and Zip64
 * override the computed values. The extra-field helpers make directory data for an Entry, and
 * SeedArchives combines all this into named samples.
 */
#include "tests/zip_fixture.h"

#include <zlib.h>

#include "platform/byte_cursor.h"

namespace WexoTest::ZipFixture {

using WexoUtils::ByteWriter;

uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string RawDeflate(const std::string& data, int level) {
    z_stream z{};
    // Negative window bits make zlib leave out its header and trailer, which zip data does not
    // carry.
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers the worst case for this stream, so a single Z_FINISH call can complete;
    // the resize below cuts the buffer to the bytes produced.
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Values go in as given, 8 bytes each, so the caller picks them and their order: {3, 0} gives 16
// bytes.
Extra Zip64Extra(const std::vector<uint64_t>& values) {
    Extra extra{0x0001, {}};
    ByteWriter w(extra.data);
    for (uint64_t v : values) w.WriteU64(v);
    return extra;
}

Extra NtfsExtra(uint64_t modified, uint64_t accessed, uint64_t created, size_t size) {
    Extra extra{0x000A, {}};
    ByteWriter w(extra.data);
    w.WriteU32(0);
    w.WriteU16(1);
    w.WriteU16(24);
    w.WriteU64(modified);
    w.WriteU64(accessed);
    w.WriteU64(created);
    // The fields above take 4 + 2 + 2 + 3 * 8 = 32 bytes; a smaller size cuts them short and a
    // larger one pads with zeros.
    extra.data.resize(size);
    return extra;
}

// The checksum covers crcOf rather than text, so a test can make it match the entry's plain name
// or not.
Extra UnicodeExtra(uint16_t tag, const std::string& crcOf, const std::string& text) {
    Extra extra{tag, {}};
    ByteWriter w(extra.data);
    w.WriteU8(1);
    w.WriteU32(Crc32(crcOf));
    w.WriteBytes(text.data(), text.size());
    return extra;
}

Bytes Build(const Archive& archive) {
    Bytes out;
    ByteWriter w(out);
    std::vector<uint32_t> offsets;
    for (const Entry& e : archive.entries) {
        // Taken before the header goes out. After a first entry "a.txt" with 5 bytes of data, the
        // next one starts at 30 + 5 + 5 = 40.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        w.WriteU32(0x04034B50);
        w.WriteU16(e.versionNeeded);
        w.WriteU16(e.flags);
        w.WriteU16(e.method);
        w.WriteU16(e.dosTime);
        w.WriteU16(e.dosDate);
        w.WriteU32(e.crc.value_or(Crc32(e.data)));
        // Both sizes are the real data length here; the size overrides of an Entry reach only the
        // directory.
        w.WriteU32(static_cast<uint32_t>(e.data.size()));
        w.WriteU32(static_cast<uint32_t>(e.data.size()));
        w.WriteU16(static_cast<uint16_t>(e.name.size()));
        w.WriteU16(0);
        w.WriteBytes(e.name.data(), e.name.size());
        w.WriteBytes(e.data.data(), e.data.size());
    }

    const uint64_t directoryOffset = out.size();
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        const Entry& e = archive.entries[i];
        Bytes extra;
        ByteWriter x(extra);
        for (const Extra& field : e.extras) {
            x.WriteU16(field.tag);
            // A declared size may differ from the bytes that follow, while the total length
            // written below counts the real bytes.
            x.WriteU16(field.declaredSize.value_or(static_cast<uint16_t>(field.data.size())));
            x.WriteBytes(field.data.data(), field.data.size());
        }
        w.WriteU32(e.signature);
        w.WriteU16(45);
        w.WriteU16(e.versionNeeded);
        w.WriteU16(e.flags);
        w.WriteU16(e.method);
        w.WriteU16(e.dosTime);
        w.WriteU16(e.dosDate);
        w.WriteU32(e.crc.value_or(Crc32(e.data)));
        w.WriteU32(e.compressedSize.value_or(static_cast<uint32_t>(e.data.size())));
        w.WriteU32(e.uncompressedSize.value_or(static_cast<uint32_t>(e.data.size())));
        w.WriteU16(static_cast<uint16_t>(e.name.size()));
        w.WriteU16(static_cast<uint16_t>(extra.size()));
        w.WriteU16(static_cast<uint16_t>(e.comment.size()));
        w.WriteU16(e.diskStart);
        w.WriteU16(e.internalAttributes);
        w.WriteU32(e.externalAttributes);
        w.WriteU32(e.localHeaderOffset.value_or(offsets[i]));
        w.WriteBytes(e.name.data(), e.name.size());
        w.WriteBytes(extra.data(), extra.size());
        w.WriteBytes(e.comment.data(), e.comment.size());
    }
    const uint64_t directorySize = out.size() - directoryOffset;
    const uint64_t count = archive.entries.size();

    if (archive.zip64) {
        const Zip64& z = *archive.zip64;
        const bool v2 = (z.versionNeeded & 0xFF) >= 62;
        // The locator points here, so the position is taken before the record's first byte.
        const uint64_t recordOffset = out.size();
        w.WriteU32(z.signature);
        w.WriteU64(z.restSize.value_or(v2 ? 64 : 44));
        w.WriteU16(45);
        w.WriteU16(z.versionNeeded);
        w.WriteU32(0);
        w.WriteU32(0);
        w.WriteU64(z.entries.value_or(count));
        w.WriteU64(z.entries.value_or(count));
        w.WriteU64(z.directorySize.value_or(directorySize));
        w.WriteU64(z.directoryOffset.value_or(directoryOffset));
        if (v2) {
            w.WriteU16(z.method);
            w.WriteU64(0);  // compressed size of the directory
            w.WriteU64(0);  // original size
            w.WriteU16(0);  // encryption algorithm
            w.WriteU16(0);  // bit length
            w.WriteU16(0);  // flags
            w.WriteU16(0);  // hash algorithm
            w.WriteU16(0);  // hash length
        }
        w.WriteU32(0x07064B50);
        w.WriteU32(z.locatorDisk);
        w.WriteU64(recordOffset);
        w.WriteU32(1);
    }

    // With a zip64 record the counts, size and offset default to all ones, which sends a reader to
    // that record: one entry gives 0xFFFF instead of 1. An explicit override wins in either case.
    const bool z = archive.zip64.has_value();
    w.WriteU32(0x06054B50);
    w.WriteU16(archive.disk);
    w.WriteU16(archive.directoryDisk);
    w.WriteU16(archive.diskEntries.value_or(z ? 0xFFFF : static_cast<uint16_t>(count)));
    w.WriteU16(archive.totalEntries.value_or(z ? 0xFFFF : static_cast<uint16_t>(count)));
    w.WriteU32(
        archive.directorySize.value_or(z ? 0xFFFFFFFF : static_cast<uint32_t>(directorySize)));
    w.WriteU32(
        archive.directoryOffset.value_or(z ? 0xFFFFFFFF : static_cast<uint32_t>(directoryOffset)));
    w.WriteU16(archive.commentLength.value_or(static_cast<uint16_t>(archive.comment.size())));
    w.WriteBytes(archive.comment.data(), archive.comment.size());
    return out;
}

std::vector<std::pair<std::string, Bytes>> SeedArchives() {
    Entry plain;
    plain.name = "a.txt";
    plain.data = "hello";
    Entry folder;
    folder.name = "dir/";
    folder.externalAttributes = 0x10;
    Entry extras;
    extras.name = "b.bin";
    extras.data = "xyz";
    extras.uncompressedSize = 0xFFFFFFFF;
    extras.localHeaderOffset = 0xFFFFFFFF;
    // The two all-ones fields above take their values from here, in this order: 3 is the length of
    // "xyz" and 0 the offset of the first entry.
    extras.extras = {Zip64Extra({3, 0}),
                     NtfsExtra(1, 2, 3),
                     UnicodeExtra(0x7075, "b.bin", "\xC3\xA9.bin"),
                     {0x5455, {1, 2, 3}}};
    Entry latin;
    latin.name = "caf\xE9";
    latin.flags = 0;
    latin.data = "1";

    std::vector<std::pair<std::string, Bytes>> seeds;
    Archive archive;
    seeds.emplace_back("empty", Build(archive));
    archive.entries = {plain, folder};
    // The comment stays set for every archive built after this one, as the same object is reused.
    archive.comment = "comment";
    seeds.emplace_back("plain", Build(archive));
    archive.entries = {extras, latin};
    seeds.emplace_back("extras", Build(archive));
    archive.entries = {plain};
    archive.zip64 = Zip64();
    seeds.emplace_back("zip64", Build(archive));
    archive.zip64->versionNeeded = 62;
    seeds.emplace_back("zip64v2", Build(archive));
    return seeds;
}

}  // namespace WexoTest::ZipFixture
