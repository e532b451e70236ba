// One asset of a tray (a local file of the folder or another provider's asset), the item list,
// the asset-type table and the layout names of the index package "Index.Tray".
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/core/guid.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoTray {

using String = WexoPlatform::WexoStringT<wchar_t>;
using AssetType = int32_t;
using Attributes = std::vector<std::pair<String, String>>;

// The provider GUID of files that lie in the tray folder.
inline constexpr const wchar_t* LocalProviderID = L"6253a437-710e-4bda-9e51-052b9f3f41c1";
WEXO_EXPORT const WexoUtils::Guid& LocalProviderGuid();

inline constexpr int32_t kAssetTypeCount = 12;
// The name the index stores for a type; "unknown" outside the table.
WEXO_EXPORT const char* AssetTypeName(AssetType type);
// The table position of a name compared ignoring case; 0 when none matches.
WEXO_EXPORT AssetType AssetTypeFromName(const char* name);

class WEXO_EXPORT WTrayItem {
public:
    // Null or empty strings give empty fields.
    WTrayItem(const WexoUtils::Guid& providerID, const wchar_t* providerItemID,
              const WexoUtils::Guid& id, const wchar_t* name, WexoTray::AssetType assetType,
              const wchar_t* description, const wchar_t* websiteUrl, const wchar_t* badgeID,
              bool isComp, const wchar_t* smallImageUrl, const wchar_t* largeImageUrl,
              const Attributes& unknownAttributes);

    const WexoUtils::Guid& ID() const { return iD_; }
    const WexoUtils::Guid& ProviderID() const { return providerID_; }
    const String& ProviderItemID() const { return providerItemID_; }
    const String& Name() const { return name_; }
    const String& Description() const { return description_; }
    const String& WebsiteUrl() const { return websiteUrl_; }
    const String& BadgeID() const { return badgeID_; }
    WexoTray::AssetType AssetType() const { return assetType_; }
    bool IsComp() const { return isComp_; }
    const String& SmallImageUrl() const { return smallImageUrl_; }
    const String& LargeImageUrl() const { return largeImageUrl_; }
    const Attributes& UnknownAttributes() const { return unknownAttributes_; }

    bool IsLocal() const;

private:
    // The tray operations assign whole fields of items they copied in or numbered.
    friend class WTray;
    friend class WLegacyTray;

    WexoUtils::Guid iD_;
    WexoUtils::Guid providerID_;
    String providerItemID_;
    String name_;
    String description_;
    String websiteUrl_;
    String badgeID_;
    WexoTray::AssetType assetType_ = 0;
    bool isComp_ = false;
    String smallImageUrl_;
    String largeImageUrl_;
    Attributes unknownAttributes_;
};

using WTrayItems = std::vector<WTrayItem>;

// "Thumbnails/<provider GUID>/<item GUID>".
WEXO_EXPORT String ThumbnailEntryName(const WexoUtils::Guid& providerID, const WexoUtils::Guid& id);

// The type by extension; a shortcut is judged by its target, 0 when it cannot be resolved.
WEXO_EXPORT AssetType AssetTypeFromPath(String path);

}  // namespace WexoTray
