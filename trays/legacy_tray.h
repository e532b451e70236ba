// Conversion of a legacy tray package (a zip whose "tray.xml" lists favourites) into a tray
// folder with an index package.
#pragma once

#include "trays/tray_item.h"
#include "xml/tree/xml_file.h"

namespace WexoTray {

class WEXO_EXPORT WLegacyTray {
public:
    // The tray folder of the path: the folder of an "Index.Tray" file (nothing touched), else
    // the path without extension, converting the package there first when it can.
    static String AutoConvertIfLegacyFormat(const String& trayFilePath,
                                            bool copyReferencedFilesToTrayFolder);
    // The favourites of a parsed "tray.xml"; false without a "StoredTray" root.
    static bool ReadStoredTray(const Wexo::XmlFile& document, WTrayItems& items);

private:
    static bool Convert(const String& packagePath, bool copyReferencedFilesToTrayFolder,
                        String& trayFolder);
};

}  // namespace WexoTray
