// One tray folder with its index package "Index.Tray": lists, replaces and extends the items,
// copies files in, stores and reads thumbnails. It holds two paths and nothing else: every call
// reads and writes the folder and the package anew.
#pragma once

#include "foundation/streams/stream.h"
#include "trays/tray_item.h"

namespace WexoTray {

class WEXO_EXPORT WTray {
public:
    explicit WTray(const String& folder);

    // Writes an empty index (removing every thumbnail), creating folder and package.
    bool Create();
    // The folder and everything in it, read-only files included.
    bool Delete();
    bool Exists() const;
    // True without a package, when its read-only bit is set, or when this process may not write
    // it or replace it in the folder.
    bool IsReadOnly() const;
    // Renames the folder in its parent to the last component of the name.
    bool Rename(const wchar_t* newName);
    String Name() const;
    const String& Path() const { return folder_; }

    // The indexed items whose files exist, then the unindexed files of the folder with new IDs.
    WTrayItems Items() const;
    // Copies in the local files that lie elsewhere (renaming those items) and replaces the index.
    bool SetItems(WTrayItems& items);
    bool AddLocalFile(const String& sourcePath);
    bool AddItem(const WTrayItem& item);
    // Removes the item's index entry; true only when a file of this folder was deleted.
    bool DeleteItem(const WTrayItem& item);
    bool AddThumbnail(const WexoUtils::Guid& providerID, const WexoUtils::Guid& id,
                      WexoUtils::Stream thumbnail);
    // A seekable stream that keeps the package open while it lives; empty when there is none.
    WexoUtils::Stream GetThumbnail(const WexoUtils::Guid& providerID,
                                   const WexoUtils::Guid& id) const;

private:
    friend class WLegacyTray;

    WTrayItems LoadIndex() const;
    void MergeStrayIndexPackages(WTrayItems& items) const;
    bool WriteIndexPackage(const WTrayItems& items) const;
    bool CopyIntoTray(const String& sourcePath, String& newName) const;

    String folder_;
    String package_;
};

}  // namespace WexoTray
