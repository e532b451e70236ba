// The handle of one zip file: a counted reference to the shared state that owns the file's
// archives. Changes go into temporary output archives; the commit copies what survives into
// the newest output and puts it in the file's place (or copies it back into a stream that has
// no file). The last reference to go (a handle or an entry stream) commits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/time.h"
#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

class ZipFileImpl;

class WEXO_EXPORT ZipFile {
public:
    using String = WexoPlatform::WexoStringT<wchar_t>;

    enum class OpenMode : int32_t { ReadOnly = 0, ReadWrite = 1, Append = 2 };

    struct EntryInfo {
        String name{};
        String comment{};
        WexoUtils::Time modified{};
        WexoUtils::Time accessed{};
        WexoUtils::Time created{};
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        // The MS-DOS attribute bits.
        uint8_t attributes = 0;
    };

    ZipFile() = default;
    ZipFile(const ZipFile& other);
    ZipFile(ZipFile&& other) noexcept;
    ZipFile& operator=(ZipFile other) noexcept;
    ~ZipFile();

    // A missing file in a writable mode is created and opened in Append mode (IsNew).
    static ZipFile Open(const wchar_t* path, OpenMode mode);
    // Takes over the stream's reference in every case.
    static ZipFile Open(WexoUtils::Stream stream, OpenMode mode);

    // The same length and equal but for the case of ASCII letters.
    static bool IsSameEntryName(String a, String b);
    // The same name, or `given` ends in "/" and the entry lies below it (ASCII case folded).
    static bool EntryNameMatches(const String& entryName, const String& given);
    // The key under which IsSameEntryName-equal names meet: ASCII letters lower-cased.
    static std::wstring FoldEntryName(const wchar_t* name, size_t length);
    // Exactly 8 little-endian bytes at the stream's position; false otherwise.
    static bool WriteUInt64(WexoUtils::Stream& stream, uint64_t value);

    // The commit's waits for a locked file go through this (milliseconds); null restores the
    // real sleep. Answers the previous hook.
    using SleepFunction = void (*)(uint32_t milliseconds);
    static SleepFunction SetSleepHook(SleepFunction sleep);

    explicit operator bool() const { return impl_ != nullptr; }

    WexoUtils::Stream OpenEntry(const wchar_t* name, bool seekable) const;
    // Levels: 0 stored, 1 super fast, 2 fast, 3 normal, 4 maximum, others normal. Only a
    // stored entry can be written with seeks.
    WexoUtils::Stream CreateEntry(const wchar_t* name, int level, bool seekable) const;
    bool Exists(const wchar_t* name) const;
    bool RemoveFile(const wchar_t* name) const;
    bool RemoveFolder(const wchar_t* name) const;
    // Throws std::regex_error for a bad pattern.
    int RemoveMatching(const wchar_t* pattern) const;
    // The entries whose whole name matches the regular expression; a null or empty pattern takes
    // every entry. Encrypted entries (and the others this library cannot read) are not listed.
    // Throws std::regex_error for a bad pattern.
    std::vector<EntryInfo> GetEntryInfos(const wchar_t* pattern) const;
    std::vector<String> GetEntryNames(const wchar_t* pattern) const;
    // This file is the source. Excluded names are names or folders ("dir/").
    bool CopyEntriesTo(const ZipFile& destination, const std::vector<String>& excluded,
                       std::vector<String>* copied) const;
    void SetNewOutputHook(void* object, bool (*function)(void*)) const;
    bool Commit() const;
    // Commits and, only when that succeeds, lets go of the state.
    bool Close();
    // Once Commit or Close has answered false, the last reference to go no longer commits: it
    // ends as Discard does (the file stays as it was), unless a later Commit or Close succeeded.
    // Lets go of the state without committing, when this handle holds its last reference:
    // temporary outputs are deleted and a file that the open created is removed, so the file
    // stays as it was. Entries already written into an existing file opened in Append mode
    // overwrote its directory; that file is committed instead. False, with the handle
    // unchanged, while other handles or entry streams hold the state.
    bool Discard();
    bool IsNew() const;
    OpenMode GetMode() const;
    // Whether any archive of the file has changes not yet committed.
    bool IsModified() const;

    // Drops this handle's reference.
    void Release();

private:
    friend class ZipFileImpl;
    explicit ZipFile(ZipFileImpl* impl) : impl_(impl) {}

    ZipFileImpl* impl_ = nullptr;
};
