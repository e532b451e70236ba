// One zip archive on one stream: its entry list read from the central directory, and the
// writers of the records that make up an archive (local headers, extra blocks, the central
// directory with its zip64 and end records).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "containers/zip/zip_entry.h"
#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"

class ZipFile;
// zlib's stream state, kept out of this header.
struct z_stream_s;

class ZipArchive {
public:
    using String = WexoPlatform::WexoStringT<wchar_t>;
    // Ends and frees a deflate state.
    struct DeflateEnd {
        void operator()(z_stream_s* state) const;
    };
    using Deflater = std::unique_ptr<z_stream_s, DeflateEnd>;

    // Takes over the stream's reference.
    ZipArchive(WexoUtils::Stream stream, bool readOnly);

    // Fills the entries, the comment and data end from the stream; false, with nothing changed,
    // when the stream holds no readable archive.
    bool ReadCentralDirectory();
    // The whole local header at the stream's position, or with headerOnly its fixed 30 bytes.
    // False for a name or extra block beyond 65,535 bytes (nothing written) or a failed write.
    // `size`, when given, receives the number of bytes written.
    static bool WriteLocalHeader(const ZipEntry& entry, WexoUtils::Stream& stream, bool headerOnly,
                                 uint64_t* size = nullptr);
    // Appends the entry's extra block for the central (true) or the local header to `block`;
    // the NTFS times go in both for a name that is not ASCII.
    static void BuildExtraBlock(const ZipEntry& entry, std::vector<uint8_t>& block, bool central);
    // Writes the central directory and end records at data end and cuts the stream after them.
    // The list must hold no deleted and no pending entry.
    bool WriteCentralDirectory();

    // Moves the stream to an offset from its start; false unless it got there.
    static bool SeekTo(WexoUtils::Stream& stream, uint64_t offset);
    // Reads at an offset until `size` bytes came or the stream ended (`got` says how many): a
    // file without moving its position, any other stream after a seek. False when a read fails.
    static bool ReadAt(WexoUtils::Stream& stream, uint64_t offset, uint8_t* out, uint64_t size,
                       uint64_t& got);

    // The first live entry of that name (ZipFile::IsSameEntryName), or null.
    ZipEntry* FindEntry(const wchar_t* name);
    std::vector<ZipEntry> LiveEntries() const;
    // The file path of the stream; empty for streams that have none.
    String GetPath() const;
    // The file URL the stream reports as its resource; empty when it reports none.
    static String GetStreamUrl(const WexoUtils::Stream& stream);

    // A reader of the first live entry of that name; empty for a missing or pending entry. A raw
    // reader gives the stored bytes; a `seekable` reader of inflated data keeps a bounded cache.
    static WexoUtils::Stream OpenEntryReader(ZipArchive* archive, ZipFile file, const wchar_t* name,
                                             bool raw, bool seekable);
    // A writer of a new entry after the archive's data, described by `entry` (for a raw copy with
    // its CRC and sizes); the entry is pending until the writer is released.
    static WexoUtils::Stream CreateEntryWriter(ZipArchive* archive, ZipFile file,
                                               const ZipEntry& entry, bool raw, bool seekable);
    // Records the final entry at `position` in the list and completes its local header; the
    // stream stands at `dataEnd`, the end of the entry's data. False when the records could not
    // be written (the entry is then marked failed).
    static bool FinishEntry(ZipArchive* archive, size_t position, const ZipEntry& entry,
                            WexoUtils::Stream& stream, uint64_t dataEnd);
    // Copies every live entry raw into `output`; false at the first entry that fails.
    bool CopyEntriesTo(ZipArchive* output, const ZipFile& file);
    // Marks deleted every live, not pending entry that ZipFile::EntryNameMatches the name;
    // answers how many.
    int RemoveEntries(const String& name);
    bool HasPendingEntry() const { return pendingWriters_ > 0; }
    bool HasDeletedEntry() const { return deletedCount_ > 0; }
    bool HasFailedEntry() const;
    void MarkDeleted(ZipEntry& entry);
    // A raw deflate state at `level`, ready for a new entry, and in `output` the output buffer
    // kept with it (possibly empty); null when zlib cannot make one. The state the last writer
    // handed back is reset when its level matches, which spares allocating a new one.
    Deflater TakeDeflater(int level, std::vector<uint8_t>& output);
    // Keeps a finished writer's state and output buffer for the next writer.
    void KeepDeflater(Deflater state, int level, std::vector<uint8_t> output);
    // Lets go of the stream, and with it of the spare deflate state and output buffer: no
    // writer can start without the stream.
    void ReleaseStream();

    const std::vector<ZipEntry>& Entries() const { return entries_; }
    std::vector<ZipEntry>& Entries() { return entries_; }
    // Appends an entry; entries are added only through here so lookups find them.
    ZipEntry& AddEntry(ZipEntry entry);

    WexoUtils::Stream stream;
    // Where the central directory starts in a read archive and the next local header goes.
    uint64_t dataEnd = 0;
    bool readOnly;
    // The archive must be rewritten or completed at commit.
    bool modified = false;
    String comment;

private:
    void Index(size_t position);

    std::vector<ZipEntry> entries_;
    int pendingWriters_ = 0;
    size_t deletedCount_ = 0;
    // A hash of the ASCII-folded name to the positions of the entries whose names hash so, in
    // list order; lookups compare the names themselves. Hashes, not folded copies of the names,
    // keep the index small beside the entries.
    std::unordered_map<uint64_t, std::vector<size_t>> byName_;
    Deflater spareDeflater_;
    int spareLevel_ = 0;
    std::vector<uint8_t> spareOutput_;
};
