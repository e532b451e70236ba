// What the tray components ask of the file system: kernel names, entry kinds and new GUIDs.
#pragma once

#include <string>

#include "foundation/core/guid.h"
#include "trays/tray_item.h"

namespace WexoTray {

std::string NativePath(const String& path);
bool IsFile(const String& path);
bool IsFolder(const String& path);
// The read-only bit of the entry; true when nothing of that name exists.
bool IsReadOnlyEntry(const String& path);
WexoUtils::Guid NewGuid();

}  // namespace WexoTray
