// What the tray components ask of the file system: kernel names, entry kinds and new GUIDs.
#pragma once

#include <string>

#include "foundation/core/guid.h"
#include "trays/tray_item.h"

namespace WexoTray {

std::string NativePath(const String& path);
bool IsFile(const String& path);
bool IsFolder(const String& path);
// The read-only bit of the entry, or this process may not write it; true when nothing of that
// name exists.
bool IsReadOnlyEntry(const String& path);
// Whether this process may write the file, or make and remove entries in the folder, by its
// effective rights (root passes over permission bits).
bool MayWrite(const String& path);
WexoUtils::Guid NewGuid();

}  // namespace WexoTray
