// The managed face of the trays: items, one tray folder, the trays root with its order and the
// legacy conversion. Each call converts its arguments, runs the native operation and converts
// the answer back; nothing is thrown of their own but for a null item in a list, and references
// stand where null could not.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/core/guid.h"
#include "platform/clr/stream.h"
#include "platform/export.h"

namespace WexoTray {
class WTray;
class WTrays;
}  // namespace WexoTray

namespace WexoInterop {

using AttributeList = std::vector<std::tuple<std::u16string, std::u16string>>;

class WEXO_EXPORT TrayItem {
public:
    TrayItem(const WexoUtils::Guid& providerID, std::u16string providerItemID,
             const WexoUtils::Guid& id, std::u16string name, int32_t assetType,
             std::u16string description, std::u16string websiteURL, std::u16string badgeID,
             bool bIsComp, std::u16string smallImageUrl, std::u16string largeImageUrl,
             std::shared_ptr<AttributeList> unknownAttributes);

    WexoUtils::Guid ProviderID;
    WexoUtils::Guid ID;
    std::u16string ProviderItemID;
    std::u16string Name;
    int32_t AssetType = 0;
    std::u16string Description;
    std::u16string WebsiteUrl;
    std::u16string BadgeID;
    bool IsComp = false;
    std::u16string SmallImageUrl;
    std::u16string LargeImageUrl;
    // Null stands for no attributes.
    std::shared_ptr<AttributeList> UnknownAttributes;
};

using TrayItemList = std::vector<std::shared_ptr<TrayItem>>;

class WEXO_EXPORT Tray {
public:
    explicit Tray(const std::u16string& path);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    bool Create();
    bool Delete();
    bool Rename(const std::u16string& name);
    bool AddLocalFile(const std::u16string& path);
    bool AddItem(const TrayItem& item);
    bool DeleteItem(const TrayItem& item);
    // ArgumentNullException for a null item, before anything changes.
    bool SetItems(const TrayItemList& items);
    bool AddThumbnail(const WexoUtils::Guid& providerGuid, const WexoUtils::Guid& itemID,
                      Platform::Clr::StreamRef stream);
    // Null when the item has no thumbnail.
    Platform::Clr::StreamRef GetThumbnail(const WexoUtils::Guid& providerGuid,
                                          const WexoUtils::Guid& itemID);

    bool Exists() const;
    bool IsReadOnly() const;
    std::u16string Name() const;
    std::u16string Path() const;
    // A new list on every read.
    TrayItemList Items() const;

private:
    std::unique_ptr<WexoTray::WTray> m_pTray;
};

using TraysInfoList = std::vector<std::tuple<std::u16string, bool>>;

class WEXO_EXPORT Trays {
public:
    explicit Trays(const std::u16string& path);
    ~Trays();
    Trays(const Trays&) = delete;
    Trays& operator=(const Trays&) = delete;

    TraysInfoList TraysInfo() const;
    void SetTraysInfo(const TraysInfoList& info);

private:
    std::unique_ptr<WexoTray::WTrays> m_pTrays;
};

class WEXO_EXPORT LegacyTray {
public:
    static std::u16string AutoConvertIfLegacyFormat(const std::u16string& trayFilePath,
                                                    bool copyReferencedFilesToTrayFolder);
};

}  // namespace WexoInterop
