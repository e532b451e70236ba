/*
 * Implements the ZipFile handle: a pointer to a counted ZipFileImpl, shared by copies of the
 * handle, through which entries are opened, created, listed, removed and copied. The impl holds a
 * list of archives; a lookup takes the first one with a matching entry, while removals and
 * listings cover them all. New data goes through the impl's CreateEntryWriter, and Commit, Close
 * or Discard settles the outcome. Calls on an empty handle are allowed and answer with false, an
 * empty stream or an empty list.
 */
#include "containers/zip/zip_file.h"

#include <utility>

#include "containers/zip/zip_file_impl.h"
#include "containers/zip/zip_format.h"
#include "foundation/io/native_path.h"
#include "foundation/streams/file_stream.h"
#include "foundation/strings/string_utils.h"
#include "platform/win/file_system.h"

namespace {

using String = ZipFile::String;

struct Level {
    uint16_t method;
    uint16_t flags;
};

// In the zip format, bits 1 and 2 of the flags record how deflate was tuned: 2 for maximum, 4 for
// fast, 6 for super fast. A number without a case, 3 and negative ones included, gives normal
// deflate with neither bit set.
Level LevelFor(int level) {
    switch (level) {
        case 0:
            return {ZipFormat::kMethodStored, 0};
        case 1:
            return {ZipFormat::kMethodDeflated, 0x0006};
        case 2:
            return {ZipFormat::kMethodDeflated, 0x0004};
        case 4:
            return {ZipFormat::kMethodDeflated, 0x0002};
        default:
            return {ZipFormat::kMethodDeflated, 0};
    }
}

ZipFile::EntryInfo InfoOf(const ZipEntry& entry) {
    ZipFile::EntryInfo info;
    info.name = entry.name;
    info.comment = entry.comment;
    info.modified = entry.modified;
    info.accessed = entry.accessed;
    info.created = entry.created;
    info.compressedSize = entry.compressedSize;
    info.uncompressedSize = entry.uncompressedSize;
    // Only the MS-DOS attribute byte is passed on; the upper 24 bits are dropped.
    info.attributes = static_cast<uint8_t>(entry.externalAttributes & 0xFF);
    return info;
}

// The match must cover the whole name: an expression that fits only part of it does not select the
// entry.
bool WholeMatch(const WexoUtils::String::Regex& expression, const String& name) {
    return expression.FullMatch(name, name.GetLength());
}

}  // namespace

ZipFile::ZipFile(const ZipFile& other) : impl_(other.impl_) {
    if (impl_) impl_->AddRef();
}

// Takes over the other handle's reference, so the count stays as it is and other becomes empty.
ZipFile::ZipFile(ZipFile&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}

// The by-value parameter serves copy and move alike and makes self-assignment harmless; the old
// impl is released when other is destroyed.
ZipFile& ZipFile::operator=(ZipFile other) noexcept {
    std::swap(impl_, other.impl_);
    return *this;
}

ZipFile::~ZipFile() { Release(); }

// impl_ is cleared before the release, so a second call, such as the destructor's after Close,
// does nothing.
void ZipFile::Release() {
    if (ZipFileImpl* impl = std::exchange(impl_, nullptr)) impl->Release();
}

ZipFile ZipFile::Open(const wchar_t* path, OpenMode mode) {
    if (path == nullptr || *path == L'\0') return ZipFile();
    const DWORD access = mode == OpenMode::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    WexoUtils::Stream stream = WexoUtils::FileStream::Open(
        path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (stream) return ZipFileImpl::OpenArchive(std::move(stream), mode);
    // Read-only mode does not create files, so the failed open is final.
    if (mode == OpenMode::ReadOnly) return ZipFile();
    // Only a missing path is created; an existing file that cannot be opened stays as it is.
    // INVALID_FILE_ATTRIBUTES, the answer for a missing path, has the folder bit set too.
    const unsigned attributes =
        Platform::Win32::AttributesOf(SystemIO::Native::ToUtf8(path).c_str());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ZipFile();
    stream = WexoUtils::FileStream::Open(path, GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL);
    if (!stream) return ZipFile();
    ZipFile file = ZipFileImpl::CreateNew(std::move(stream));
    // CREATE_ALWAYS has just made this file, so a failed setup removes it again.
    if (!file) DeleteFileW(path);
    return file;
}

ZipFile ZipFile::Open(WexoUtils::Stream stream, OpenMode mode) {
    if (!stream) return ZipFile();
    return ZipFileImpl::OpenArchive(std::move(stream), mode);
}

bool ZipFile::IsSameEntryName(String a, String b) {
    return WexoPlatform::details::RunsEqualNoCase(a.GetString(), static_cast<size_t>(a.GetLength()),
                                                  b.GetString(),
                                                  static_cast<size_t>(b.GetLength()));
}

// A given name that ends in a slash also selects what lies below that folder: "docs/" matches
// "Docs/a.txt", while "docs" matches only an entry of that very name, in either case.
bool ZipFile::EntryNameMatches(const String& entryName, const String& given) {
    if (IsSameEntryName(entryName, given)) return true;
    return given.GetLength() > 0 && given[given.GetLength() - 1] == L'/' &&
           entryName.StartsWith(
               WexoPlatform::WexoStringViewT<wchar_t>(given.GetString(), given.GetLength()),
               WexoPlatform::CompareCase::IgnoreCase);
}

// Folds ASCII letters only; other characters stay as they are. The length is explicit, so name
// needs no terminator.
std::wstring ZipFile::FoldEntryName(const wchar_t* name, size_t length) {
    std::wstring key(name, length);
    for (wchar_t& c : key) c = WexoPlatform::details::AsciiLower(c);
    return key;
}

// Writes the lowest byte first whatever the host's byte order: 0x0102 becomes 02 01 and six zero
// bytes.
bool ZipFile::WriteUInt64(WexoUtils::Stream& stream, uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return stream.Write(bytes, sizeof bytes);
}

WexoUtils::Stream ZipFile::OpenEntry(const wchar_t* name, bool seekable) const {
    if (!impl_ || name == nullptr) return WexoUtils::Stream();
    for (const auto& archive : impl_->archives_) {
        if (archive->FindEntry(name) != nullptr) {
            // The reader is handed a counted reference along with the bare archive pointer. If
            // this archive has the name but gives no stream, the search ends here with an empty
            // one.
            return ZipArchive::OpenEntryReader(archive.get(), impl_->NewReference(), name, false,
                                               seekable);
        }
    }
    return WexoUtils::Stream();
}

WexoUtils::Stream ZipFile::CreateEntry(const wchar_t* name, int level, bool seekable) const {
    if (!impl_ || name == nullptr) return WexoUtils::Stream();
    String entryName(name);
    entryName.Replace(L'\\', L'/');
    // Only stored data can be rewritten in place, so a seekable writer requires level 0.
    if (seekable && level != 0) return WexoUtils::Stream();
    // Read once, so that the three times of a new entry are equal.
    const WexoUtils::Time now = WexoUtils::GetWallClock().Now();
    ZipEntry entry;
    entry.name = entryName;
    entry.modified = entry.accessed = entry.created = now;
    entry.versionNeeded = ZipFormat::kVersionDefault;
    const Level chosen = LevelFor(level);
    entry.method = chosen.method;
    entry.flags = static_cast<uint16_t>(chosen.flags | ZipFormat::kFlagUtf8);
    return impl_->CreateEntryWriter(entry, false, seekable);
}

bool ZipFile::Exists(const wchar_t* name) const {
    if (!impl_ || name == nullptr) return false;
    for (const auto& archive : impl_->archives_) {
        if (archive->FindEntry(name) != nullptr) return true;
    }
    return false;
}

namespace {

// The name may occur in several archives, so the loop goes through them all and does not stop at
// the first hit. impl must not be null; both callers check it.
bool RemoveNamed(ZipFileImpl* impl, const wchar_t* name) {
    if (impl->mode_ == ZipFile::OpenMode::ReadOnly) return false;
    int removed = 0;
    for (const auto& archive : impl->archives_) removed += archive->RemoveEntries(name);
    return removed > 0;
}

bool EndsWithSlash(const wchar_t* name) {
    const size_t length = std::wcslen(name);
    // The length test keeps an empty name from being indexed at -1.
    return length > 0 && name[length - 1] == L'/';
}

}  // namespace

bool ZipFile::RemoveFile(const wchar_t* name) const {
    if (!impl_ || name == nullptr || EndsWithSlash(name)) return false;
    return RemoveNamed(impl_, name);
}

bool ZipFile::RemoveFolder(const wchar_t* name) const {
    if (!impl_ || name == nullptr || !EndsWithSlash(name)) return false;
    return RemoveNamed(impl_, name);
}

int ZipFile::RemoveMatching(const wchar_t* pattern) const {
    if (!impl_) return 0;
    // A null pattern becomes the empty expression, which in a full match fits no name with
    // characters in it. GetEntryInfos differs: there an empty pattern selects everything.
    const WexoUtils::String::Regex expression(pattern ? pattern : L"");
    if (impl_->mode_ == OpenMode::ReadOnly) return 0;
    int removed = 0;
    for (const auto& archive : impl_->archives_) {
        for (ZipEntry& entry : archive->Entries()) {
            // Pending entries are passed over, since a write stream is still open on them.
            if (entry.IsLive() && !entry.pending && WholeMatch(expression, entry.name)) {
                archive->MarkDeleted(entry);
                ++removed;
            }
        }
    }
    return removed;
}

std::vector<ZipFile::EntryInfo> ZipFile::GetEntryInfos(const wchar_t* pattern) const {
    std::vector<EntryInfo> infos;
    if (!impl_) return infos;
    const bool all = pattern == nullptr || *pattern == L'\0';
    const WexoUtils::String::Regex expression(all ? L"" : pattern);
    for (const auto& archive : impl_->archives_) {
        for (const ZipEntry& entry : archive->Entries()) {
            // Pending entries are listed too, with sizes that are not final yet.
            if (entry.IsLive() && (all || WholeMatch(expression, entry.name))) {
                infos.push_back(InfoOf(entry));
            }
        }
    }
    return infos;
}

std::vector<String> ZipFile::GetEntryNames(const wchar_t* pattern) const {
    std::vector<String> names;
    for (const EntryInfo& info : GetEntryInfos(pattern)) names.push_back(info.name);
    return names;
}

bool ZipFile::CopyEntriesTo(const ZipFile& destination, const std::vector<String>& excluded,
                            std::vector<String>* copied) const {
    if (!impl_ || !destination.impl_) return false;
    ZipFileImpl* target = destination.impl_;
    // The comment is replaced even if this file has none, and before any entry is copied, so it
    // stays changed when a later copy fails.
    if (target->mode_ != OpenMode::ReadOnly && !target->archives_.empty()) {
        target->archives_.back()->comment =
            impl_->archives_.empty() ? String() : impl_->archives_.back()->comment;
        target->archives_.back()->modified = true;
    }
    if (copied) copied->clear();
    // The live entries are gathered before the first write, so the loop below walks a list of its
    // own while the target grows.
    std::vector<ZipEntry> live;
    for (const auto& archive : impl_->archives_) {
        for (ZipEntry& entry : archive->LiveEntries()) live.push_back(std::move(entry));
    }
    for (const ZipEntry& entry : live) {
        bool skip = false;
        for (const String& name : excluded) skip = skip || EntryNameMatches(entry.name, name);
        if (skip) continue;
        WexoUtils::Stream reader;
        for (const auto& archive : impl_->archives_) {
            // Opened raw, and written raw below, so the data moves without being inflated and
            // deflated again. An archive that gives no stream is passed over for the next.
            reader = ZipArchive::OpenEntryReader(archive.get(), impl_->NewReference(), entry.name,
                                                 true, false);
            if (reader) break;
        }
        if (!reader) return false;
        WexoUtils::Stream writer = target->CreateEntryWriter(entry, true, false);
        if (!writer) return false;
        const bool ok = reader.CopyTo(writer, nullptr);
        // Releasing the writer completes the entry, so failed can be judged only afterwards. The
        // entry just written is the last one of the output.
        writer = WexoUtils::Stream();
        if (!ok || target->output_->Entries().back().failed) return false;
        if (copied) copied->push_back(entry.name);
    }
    return true;
}

void ZipFile::SetNewOutputHook(void* object, bool (*function)(void*)) const {
    if (!impl_) return;
    // Kept in the shared impl, so copies of this handle see the same hook. The object is held as a
    // bare pointer.
    impl_->hookObject_ = object;
    impl_->hookFunction_ = function;
}

bool ZipFile::Commit() const { return impl_ && impl_->CommitAnswered(); }

bool ZipFile::Close() {
    // If the commit fails, the handle keeps its reference and the caller can still retry or
    // discard.
    if (!impl_ || !impl_->CommitAnswered()) return false;
    Release();
    return true;
}

bool ZipFile::Discard() {
    if (!impl_ || !impl_->Discard()) return false;
    // Calling Release here would give up the same reference twice. After a failed Discard the
    // handle stays as it was.
    impl_ = nullptr;  // Discard released the reference
    return true;
}

bool ZipFile::IsNew() const { return impl_ && impl_->isNew_; }

bool ZipFile::IsModified() const {
    if (!impl_) return false;
    for (const auto& archive : impl_->archives_) {
        if (archive->modified) return true;
    }
    return false;
}

// An empty handle answers ReadOnly, the mode that permits no changes.
ZipFile::OpenMode ZipFile::GetMode() const { return impl_ ? impl_->mode_ : OpenMode::ReadOnly; }
