// The read-only parsed layout of a compound file (structured storage): header, sector tables,
// mini stream and the entries of the root storage. Every id, offset and count taken from the
// file is checked before use; the parsed state never changes after the open, so streams and
// their clones share it, each with a position of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win/file_api.h"
#include "platform/win/types.h"

namespace Platform::Win32 {

class WEXO_EXPORT CompoundFile {
public:
    static constexpr uint8_t kStorage = 1;
    static constexpr uint8_t kStream = 2;

    // One child of the root storage.
    struct Entry {
        std::u16string name;
        uint8_t type = 0;  // kStorage or kStream
        uint32_t start = 0;
        uint64_t size = 0;  // in version 3 only the low half of the stored size
    };

    // A stream resolved to the sectors (mini sectors when `mini`) that hold its bytes, in order.
    struct StreamLayout {
        uint64_t size = 0;
        bool mini = false;
        std::vector<uint32_t> sectors;
    };

    // Parses an open file, read with pread(2); the handle is taken over in every case and closed
    // with the last reference. STG_E_FILEALREADYEXISTS: no compound file (the signature);
    // STG_E_INVALIDHEADER: a header this reader cannot take; STG_E_DOCFILECORRUPT: broken tables;
    // STG_E_READFAULT: the file could not be read.
    static HRESULT Open(HANDLE file, std::shared_ptr<const CompoundFile>& out);
    // The same over bytes in memory.
    static HRESULT FromBytes(std::vector<uint8_t> bytes, std::shared_ptr<const CompoundFile>& out);
    // Whether the bytes start with the compound-file signature.
    static bool HasSignature(const uint8_t* bytes, size_t size);

    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;
    ~CompoundFile();

    int Version() const { return version_; }
    const std::vector<Entry>& RootEntries() const { return entries_; }
    // The root storage's child of that name, compared as the format compares names (length
    // first, then ignoring the case of ASCII letters); nullptr when there is none.
    const Entry* Find(const wchar_t* name) const;
    // STG_E_DOCFILECORRUPT when the stream's chain is broken or shorter than its size.
    HRESULT Layout(const Entry& entry, StreamLayout& out) const;
    // Up to `count` bytes of the stream from `offset`; fewer only at its end. STG_E_READFAULT
    // when the file ends early or cannot be read, with `read` the bytes delivered before that.
    HRESULT Read(const StreamLayout& layout, uint64_t offset, void* out, size_t count,
                 size_t& read) const;

private:
    CompoundFile(HANDLE file, std::vector<uint8_t> bytes, uint64_t size);
    HRESULT Parse();
    bool ReadAt(uint64_t offset, void* out, size_t count) const;
    bool ReadSectors(const std::vector<uint32_t>& sectors, std::vector<uint8_t>& out) const;
    uint64_t SectorOffset(uint32_t sector) const {
        return (static_cast<uint64_t>(sector) + 1) << sectorShift_;
    }
    HRESULT CollectFatSectors(const uint8_t* header, uint32_t fatSectors, uint32_t firstDifat,
                              std::vector<uint32_t>& out) const;
    // Keeps the first sectors of a table that hold `ids` entries.
    void TrimToIds(std::vector<uint32_t>& tableSectors, uint64_t ids) const;
    // The 128 bytes of a directory entry; false past the directory or the file.
    bool ReadEntry(uint32_t id, uint8_t* bytes) const;
    HRESULT ReadTree(uint32_t first);

    HANDLE file_;
    std::vector<uint8_t> bytes_;
    uint64_t size_;
    int version_ = 0;
    uint32_t sectorShift_ = 9;
    uint32_t sectorSize_ = 512;
    // Sectors the file holds after its header, the last one possibly cut short.
    uint64_t sectorCount_ = 0;
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<uint32_t> directorySectors_;
    // The root entry's chain, which holds the mini stream.
    std::vector<uint32_t> miniStreamSectors_;
    uint64_t miniStreamSize_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace Platform::Win32
