// The "index.xml" of a tray package: the item list read from and written to its "trayIndex"
// element. Local paths are full paths in memory and relative to the tray folder in the file.
#pragma once

#include "trays/tray_item.h"
#include "xml/tree/xml_file.h"

namespace WexoTray {

// False, with an empty list, when the document has no "trayIndex" root.
WEXO_EXPORT bool ReadTrayIndex(WTrayItems& items, const Wexo::XmlFile& document,
                               const String& trayFolder);
// Appends one "item" per item to "/trayIndex"; an item without ID gets a fresh one in the file.
WEXO_EXPORT bool WriteTrayIndex(const WTrayItems& items, Wexo::XmlFile& document,
                                const String& trayFolder);

}  // namespace WexoTray
