/*
 * Keeps a folder of files and the index package inside it in agreement. Reads go through
 * LoadIndex, which also takes the items of other ".tray" packages into the list, and Items then
 * sets that list against the files on disk. Changes to the list follow one path: it is loaded or
 * received, altered in memory and handed whole to WriteIndexPackage, which also sweeps out
 * thumbnails without a listed item. AddThumbnail writes to the package directly, so its item has
 * to be in the index by the next index write.
 */
#include "trays/tray.h"

#include <algorithm>
#include <set>
#include <string>

#include "containers/zip/zip_file.h"
#include "foundation/core/delegate.h"
#include "foundation/io/directory.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/strings/string_utils.h"
#include "platform/win/file_api.h"
#include "trays/tray_files.h"
#include "trays/tray_index.h"
#include "xml/tree/xml_file.h"

namespace WexoTray {

namespace {

namespace Path = SystemIO::Path;
using WexoPlatform::CompareCase;

constexpr const wchar_t* kPackageName = L"Index.Tray";
constexpr const wchar_t* kIndexEntry = L"index.xml";
constexpr const wchar_t* kThumbnailPattern = L"Thumbnails/.+";
constexpr int kLevelNormal = 3;

// Trailing separators are dropped on both sides, so "/t/Fav/" and "/t/Fav" count as one folder.
bool SameFolder(const String& a, const String& b) {
    return Path::IsSamePath(Path::WithoutTrailingSeparator(a), Path::WithoutTrailingSeparator(b));
}

// The form in which names are put into sets and looked up there; a name that skips it on either
// side would miss its match.
std::wstring Fold(const String& name) {
    return ZipFile::FoldEntryName(name, static_cast<size_t>(name.GetLength()));
}

// A literal pattern for the regular expression engine: PCRE2 reads a backslash before any
// character that is not alphanumeric as that character.
std::wstring Literal(const String& text) {
    std::wstring pattern;
    for (const wchar_t ch : std::wstring_view(text.GetString(), text.GetLength())) {
        // Letters and digits must stay bare, since a backslash would turn "d" or "b" into a class
        // or an assertion. "Thumbnails/a.b/" becomes "Thumbnails\/a\.b\/".
        const bool plain = (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'z') ||
                           (ch >= L'A' && ch <= L'Z') || ch > 0x7f;
        if (!plain) pattern += L'\\';
        pattern += ch;
    }
    return pattern;
}

// Reads "index.xml" of a package; false when the package, the entry or its root is missing.
bool ReadPackage(const String& package, const String& folder, WTrayItems& items) {
    items.clear();
    if (!IsFile(package)) return false;
    std::unique_ptr<Wexo::XmlFile> document;
    {
        ZipFile zip = ZipFile::Open(package, ZipFile::OpenMode::ReadOnly);
        if (!zip) return false;
        document = Wexo::XmlFile::LoadFromStream(zip.OpenEntry(kIndexEntry, false));
    }
    if (!document || document->document.Error()) return false;
    return ReadTrayIndex(items, *document, folder);
}

// ".tray" keeps the index package itself out of the listing, and ".tmp" the temporaries of
// CopyIntoTray.
bool HasSkippedExtension(const String& name) {
    return Path::HasExtension(name, L".tmp") || Path::HasExtension(name, L".tray") ||
           Path::HasExtension(name, L".db");
}

// Hidden files are dot files here.
bool IsSkippedFile(const String& name) {
    // The empty test comes first because the later ones index the first and last character.
    return name.IsEmpty() || HasSkippedExtension(name) || name[name.GetLength() - 1] == L'~' ||
           name[0] == L'.';
}

bool CreateFolder(const String& folder) {
    bool created = false;
    return SystemIO::Directory::Create(folder, &created);
}

// The ID is new on each call, so a file that is not in the index shows a different ID in every
// listing until an index write stores one.
WTrayItem NewLocalItem(const String& path, const String& name) {
    return WTrayItem(LocalProviderGuid(), path, NewGuid(), name, AssetTypeFromPath(path), nullptr,
                     nullptr, nullptr, false, nullptr, nullptr, {});
}

}  // namespace

WTray::WTray(const String& folder)
    : folder_(folder), package_(Path::Combine(folder, kPackageName)) {}

// Works as a reset on an existing tray: index entries go, but the files stay in the folder and
// Items() reports them as unindexed.
bool WTray::Create() { return WriteIndexPackage({}); }

bool WTray::Delete() { return SystemIO::Directory::Delete(folder_, true); }

bool WTray::Exists() const { return SystemIO::Directory::Exists(folder_); }

// The package is replaced by a rename in the folder, so the folder must take writes too.
bool WTray::IsReadOnly() const { return IsReadOnlyEntry(package_) || !MayWrite(folder_); }

bool WTray::Rename(const wchar_t* newName) {
    String target = Path::GetFolderName(Path::WithoutTrailingSeparator(folder_));
    // Only the last component counts and null is taken as empty: for the folder "/t/Old" the name
    // "x/New" gives "/t/New".
    Path::AppendComponent(target, Path::GetFileName(newName ? newName : L""));
    if (!SystemIO::Directory::Move(folder_, target)) return false;
    // Both paths change together and only after the move, so a failed rename leaves the object on
    // the old folder.
    folder_ = target;
    package_ = Path::Combine(target, kPackageName);
    return true;
}

String WTray::Name() const { return Path::GetFileName(folder_); }

// A package that cannot be read counts as an empty list. Although const, this can write: the merge
// may replace the index package and delete others, and Items() comes through here as well.
WTrayItems WTray::LoadIndex() const {
    WTrayItems items;
    ReadPackage(package_, folder_, items);
    MergeStrayIndexPackages(items);
    return items;
}

// Takes in the items of other ".tray" packages in the folder and then deletes those packages. An
// item is known by its provider and provider item ID together, and on a match the one already in
// the list wins.
void WTray::MergeStrayIndexPackages(WTrayItems& items) const {
    bool added = false;
    for (const String& path : SystemIO::Directory::GetEntries(folder_, false)) {
        const String name = Path::GetFileName(path);
        if (!Path::HasExtension(name, L".tray") || name.CompareNoCase(kPackageName) == 0) continue;
        WTrayItems stray;
        // A package without a readable index is left on disk.
        if (!ReadPackage(path, folder_, stray)) continue;
        for (WTrayItem& item : stray) {
            bool present = false;
            for (const WTrayItem& have : items) {
                if (have.ProviderID() == item.ProviderID() &&
                    have.ProviderItemID() == item.ProviderItemID()) {
                    present = true;
                    break;
                }
            }
            if (!present) {
                // The list grows at once, so a pair that occurs twice in one package is added
                // once.
                items.push_back(std::move(item));
                added = true;
            }
        }
        // The flag is not reset between packages. If the write for one fails, the next must get
        // its own write through before it is deleted, even if it adds nothing, and the first stays
        // on disk for a later load.
        if (added && !WriteIndexPackage(items)) continue;
        DeleteFileW(path);
    }
}

// Replaces the index in one session on the package: number the items, sweep thumbnails, write the
// index, then Close or Discard. The IDs are given to a copy, so a caller's items with a zero ID
// keep it and the new ones are seen by reading again.
bool WTray::WriteIndexPackage(const WTrayItems& items) const {
    if (!CreateFolder(folder_)) return false;
    ZipFile zip = ZipFile::Open(package_, ZipFile::OpenMode::ReadWrite);
    if (!zip) return false;

    // Items without an ID are numbered here, and a thumbnail stored under the zero ID of
    // their provider follows the first of them, so the orphan sweep below keeps it.
    WTrayItems written = items;
    std::set<std::wstring> listed;
    // Remembers the providers already dealt with: of two items of one provider without an ID, the
    // first gets the stored thumbnail and the second none.
    std::set<std::wstring> zeroMoved;
    for (WTrayItem& item : written) {
        if (item.iD_.IsNil()) {
            item.iD_ = NewGuid();
            const String zeroName = ThumbnailEntryName(item.ProviderID(), WexoUtils::Guid());
            if (zeroMoved.insert(Fold(zeroName)).second && zip.Exists(zeroName)) {
                WexoUtils::Stream source = zip.OpenEntry(zeroName, false);
                if (source) {
                    source.CopyToStream(zip.CreateEntry(
                        ThumbnailEntryName(item.ProviderID(), item.ID()), kLevelNormal, false));
                }
            }
        }
        // Recorded after the numbering, so the name carries the final ID. The zero name is not
        // recorded, and its entry falls to the sweep.
        listed.insert(Fold(ThumbnailEntryName(item.ProviderID(), item.ID())));
    }

    bool ok = true;
    for (const String& name : zip.GetEntryNames(kThumbnailPattern)) {
        if (listed.count(Fold(name)) != 0) continue;
        // A folder entry goes alone; removing it as a folder would take what lies below.
        const bool removed = name.EndsWith(L"/") ? zip.RemoveMatching(Literal(name).c_str()) > 0
                                                 : zip.RemoveFile(name);
        if (!removed) ok = false;
    }
    if (ok) {
        Wexo::XmlFile document;
        document.AddDeclaration();
        // The index entry is not even created unless the tree was built.
        ok = WriteTrayIndex(written, document, folder_) &&
             document.SaveToStream(zip.CreateEntry(kIndexEntry, kLevelNormal, false));
    }
    // An index that was not written whole must not replace the one the package holds.
    if (!ok) {
        zip.Discard();
        return false;
    }
    return zip.Close();
}

// On success the name is the bare file name within the tray folder; on failure it is empty.
bool WTray::CopyIntoTray(const String& sourcePath, String& newName) const {
    newName = String();
    if (!CreateFolder(folder_)) return false;
    String folder, base, extension;
    if (!Path::Split(sourcePath, &folder, &base, &extension)) return false;
    // The extension is part of the question, so "a.jpg" keeps its name beside an existing "a.png"
    // and gets another only beside an "a.jpg".
    auto isTaken = [&](const WexoPlatform::WexoStringW& candidate) {
        String path = folder_;
        Path::AppendComponent(path, candidate + extension);
        return IsFile(path);
    };
    const String name =
        WexoUtils::String::MakeUniqueName(
            base,
            WexoUtils::Delegate<bool(const WexoPlatform::WexoStringW&)>::FromCallable(isTaken)) +
        extension;
    String target = folder_;
    Path::AppendComponent(target, name);
    // Copied whole beside the target first and renamed into place durably: the tray never
    // shows a part of the file, also after a crash (a left temporary is skipped as ".tmp").
    const String temp = Path::GetTempFileName(folder_);
    if (temp.IsEmpty()) return false;
    // The rename runs only after a full copy, and a failure of either step removes the temporary.
    if (!SystemIO::Native::CopyFileBytes(NativePath(sourcePath), NativePath(temp), true) ||
        !SystemIO::Native::ReplaceByRename(NativePath(temp), NativePath(target))) {
        DeleteFileW(temp);
        return false;
    }
    newName = name;
    return true;
}

WTrayItems WTray::Items() const {
    WTrayItems items = LoadIndex();
    // Entries of missing files are dropped from the answer only; the index still has them, so a
    // file that returns is listed with its old ID.
    std::erase_if(items, [](const WTrayItem& item) {
        return item.IsLocal() && !IsFile(item.ProviderItemID());
    });
    std::set<std::wstring> names;
    for (const WTrayItem& item : items) {
        if (item.IsLocal()) names.insert(Fold(Path::GetFileName(item.ProviderItemID())));
    }
    for (const String& path : SystemIO::Directory::GetEntries(folder_, false)) {
        const String name = Path::GetFileName(path);
        if (IsSkippedFile(name) || names.count(Fold(name)) != 0) continue;
        items.push_back(NewLocalItem(path, name));
    }
    return items;
}

// Items that are not local, have no full path or already lie in the folder pass unchanged. The
// caller's list is altered for files copied in, and an item whose copy fails keeps its path and is
// indexed all the same.
bool WTray::SetItems(WTrayItems& items) {
    for (WTrayItem& item : items) {
        const String& path = item.ProviderItemID();
        if (!item.IsLocal() || !Path::IsFullPath(path) ||
            SameFolder(Path::GetFolderName(path), folder_)) {
            continue;
        }
        String name;
        if (CopyIntoTray(path, name)) {
            item.name_ = name;
            item.providerItemID_ = name;
        }
    }
    return WriteIndexPackage(items);
}

bool WTray::AddLocalFile(const String& sourcePath) {
    String name;
    if (!CopyIntoTray(sourcePath, name)) return false;
    String path = folder_;
    Path::AppendComponent(path, name);
    // The index is loaded rather than Items(), which would already report the new copy as an
    // unindexed file and so list it twice.
    WTrayItems items = LoadIndex();
    WTrayItem item = NewLocalItem(path, name);
    item.providerItemID_ = name;
    items.push_back(std::move(item));
    if (WriteIndexPackage(items)) return true;
    // The index does not list the copy: it would show up as a stray file of the folder.
    DeleteFileW(path);
    return false;
}

// Appends without looking for a duplicate, and unlike SetItems copies no file into the tray.
bool WTray::AddItem(const WTrayItem& item) {
    WTrayItems items = LoadIndex();
    items.push_back(item);
    return WriteIndexPackage(items);
}

bool WTray::DeleteItem(const WTrayItem& item) {
    // A bare local name lies in the tray folder.
    const auto fullPath = [this](const String& id) {
        if (Path::IsFullPath(id)) return id;
        String path = folder_;
        Path::AppendComponent(path, id);
        return path;
    };
    // Local items are compared by full path, so "a.jpg" matches the listed "/t/Fav/a.jpg".
    const auto sameIdentifier = [&](const WTrayItem& other) {
        if (other.ProviderID() != item.ProviderID()) return false;
        if (!item.IsLocal()) return other.ProviderItemID() == item.ProviderItemID();
        return Path::IsSamePath(fullPath(other.ProviderItemID()), fullPath(item.ProviderItemID()));
    };
    // Items() also offers unindexed files for removal. The list written back is therefore the
    // visible one: it takes those files into the index and drops entries whose files are gone.
    WTrayItems items = Items();
    auto found = std::find_if(items.begin(), items.end(), sameIdentifier);
    if (found == items.end()) {
        found = std::find_if(items.begin(), items.end(), [&](const WTrayItem& other) {
            return other.Name().CompareNoCase(item.Name()) == 0;
        });
    }
    if (found != items.end()) items.erase(found);
    WriteIndexPackage(items);

    if (!item.IsLocal()) return false;
    const String path = fullPath(item.ProviderItemID());
    // A file outside the tray loses its entry but is not deleted.
    if (!SameFolder(Path::GetFolderName(path), folder_)) return false;
    return DeleteFileW(path) != 0;
}

// Add the item first: a thumbnail whose ID is not in the index goes with the next index write. One
// stored under the zero ID passes to the first item of that provider numbered there.
bool WTray::AddThumbnail(const WexoUtils::Guid& providerID, const WexoUtils::Guid& id,
                         WexoUtils::Stream thumbnail) {
    if (!CreateFolder(folder_)) return false;
    ZipFile zip = ZipFile::Open(package_, ZipFile::OpenMode::ReadWrite);
    if (!zip) return false;
    bool copied = false;
    if (thumbnail) {
        copied = thumbnail.CopyToStream(
            zip.CreateEntry(ThumbnailEntryName(providerID, id), kLevelNormal, false));
    }
    // This reference is dropped before Close, because a stream from GetThumbnail keeps its package
    // open, and that may be the package written here.
    thumbnail = WexoUtils::Stream();
    return zip.Close() && copied;
}

WexoUtils::Stream WTray::GetThumbnail(const WexoUtils::Guid& providerID,
                                      const WexoUtils::Guid& id) const {
    if (!IsFile(package_)) return {};
    ZipFile zip = ZipFile::Open(package_, ZipFile::OpenMode::ReadOnly);
    if (!zip) return {};
    return zip.OpenEntry(ThumbnailEntryName(providerID, id), true);
}

}  // namespace WexoTray
