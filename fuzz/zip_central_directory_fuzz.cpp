// Zip archives are outside input: reading the central directory and the entries must stay
// inside the bytes and allocate only what they can hold, and whatever the reader accepts must
// write back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "containers/zip/zip_archive.h"
#include "containers/zip/zip_file.h"
#include "foundation/streams/mem_stream.h"

namespace {

// Reads an entry through the file handle (its local header and, for deflated data, inflation
// over outside bytes), up to a bound.
void ReadEntry(const ZipFile& file, const wchar_t* name, bool seekable) {
    WexoUtils::Stream reader = file.OpenEntry(name, seekable);
    if (!reader) return;
    char buffer[4096];
    uint64_t total = 0;
    for (uint64_t got = 1; got > 0 && total < (1 << 20); total += got) {
        if (!reader.Read(buffer, sizeof buffer, got)) return;
    }
    if (seekable) {
        reader.Seek(1, STREAM_SEEK_SET);
        uint64_t got = 0;
        reader.Read(buffer, sizeof buffer, got);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ZipFile file = ZipFile::Open(WexoUtils::MemStream::CreateFromCopy(data, size),
                                     ZipFile::OpenMode::ReadOnly)) {
        for (const ZipFile::String& name : file.GetEntryNames(L"")) {
            ReadEntry(file, name, false);
            ReadEntry(file, name, true);
        }
    }
    ZipArchive archive(WexoUtils::MemStream::CreateFromCopy(data, size), true);
    if (!archive.ReadCentralDirectory()) {
        if (!archive.Entries().empty()) std::abort();
        return 0;
    }
    ZipArchive rewritten(WexoUtils::MemStream::Create(0), false);
    for (const ZipEntry& entry : archive.LiveEntries()) {
        rewritten.AddEntry(entry);
        // Lookups take C strings, so a name holding a NUL byte is not found by its full text.
        const bool plain = std::wcslen(entry.name) == static_cast<size_t>(entry.name.GetLength());
        if (plain && archive.FindEntry(entry.name) == nullptr) std::abort();
    }
    // An end signature inside the archive comment could be taken for the end record.
    if (archive.comment.Find(L"PK\x05\x06") < 0) rewritten.comment = archive.comment;
    // Overlong comments grown by re-encoding may be refused; what is written must read back.
    if (rewritten.WriteCentralDirectory()) {
        ZipArchive again(rewritten.stream, true);
        if (!again.ReadCentralDirectory() || again.Entries().size() != archive.Entries().size())
            std::abort();
    }
    return 0;
}
