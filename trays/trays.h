// The trays root: the display order of its tray folders, kept in "TrayOrder.xml", completed with
// the folders it does not name yet; legacy root files are read (and their trays converted) once.
#pragma once

#include <utility>
#include <vector>

#include "trays/tray_item.h"

namespace WexoTray {

// (tray folder, visible) in display order.
using TraysInfoList = std::vector<std::pair<String, bool>>;

class WEXO_EXPORT WTrays {
public:
    explicit WTrays(const String& root);

    // The existing folders of the legacy order and the order file, then the other folders.
    // A legacy order read here is stored in the order file before its files go.
    TraysInfoList TraysInfo() const;
    // Replaces the order file whole; a failed write leaves the old one.
    void SetTraysInfo(const TraysInfoList& info) const;

private:
    // Answers whether the order file was written.
    bool WriteTrayOrder(const TraysInfoList& info) const;
    // Answers the root files that were read; the caller deletes them.
    std::vector<String> ReadLegacyRootTrays(TraysInfoList& info) const;
    void ReadTrayOrder(TraysInfoList& info) const;
    String Expand(const char* path) const;
    String Store(const String& path) const;

    String root_;
};

}  // namespace WexoTray
