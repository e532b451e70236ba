/*
 * Carries tray calls across the text boundary: UTF-16 strings and shared item objects on the
 * caller's side, native strings and WTrayItem values on the other. Tray and Trays own one native
 * object for life and keep no copy of its answers, so the lists they return are snapshots.
 * ToNative and ToManagedItem are the two directions for items and have to stay in step with the
 * fields of TrayItem. Tray passes failures on as the native bool or a null stream.
 */
#include "trays/managed/trays_managed.h"

#include "foundation/streams/stream_bridge.h"
#include "foundation/strings/managed_text.h"
#include "platform/clr/exception.h"
#include "trays/legacy_tray.h"
#include "trays/tray.h"
#include "trays/trays.h"

namespace WexoInterop {

namespace {

using WexoPlatform::FromManaged;
using WexoPlatform::ToManaged;

WexoTray::WTrayItem ToNative(const TrayItem& item) {
    WexoTray::Attributes attributes;
    // A null list and an empty one both reach the native item as no attributes.
    if (item.UnknownAttributes) {
        for (const auto& [name, value] : *item.UnknownAttributes) {
            attributes.emplace_back(FromManaged(name), FromManaged(value));
        }
    }
    return WexoTray::WTrayItem(
        item.ProviderID, FromManaged(item.ProviderItemID), item.ID, FromManaged(item.Name),
        item.AssetType, FromManaged(item.Description), FromManaged(item.WebsiteUrl),
        FromManaged(item.BadgeID), item.IsComp, FromManaged(item.SmallImageUrl),
        FromManaged(item.LargeImageUrl), attributes);
}

// The attribute list is made even when there is nothing to put in it, so an item that went in with
// null comes back with an empty list, and readers of returned items need no null check.
std::shared_ptr<TrayItem> ToManagedItem(const WexoTray::WTrayItem& item) {
    auto attributes = std::make_shared<AttributeList>();
    for (const auto& [name, value] : item.UnknownAttributes()) {
        attributes->emplace_back(ToManaged(name), ToManaged(value));
    }
    return std::make_shared<TrayItem>(
        item.ProviderID(), ToManaged(item.ProviderItemID()), item.ID(), ToManaged(item.Name()),
        item.AssetType(), ToManaged(item.Description()), ToManaged(item.WebsiteUrl()),
        ToManaged(item.BadgeID()), item.IsComp(), ToManaged(item.SmallImageUrl()),
        ToManaged(item.LargeImageUrl()), attributes);
}

}  // namespace

// The strings are moved in, but the attribute list is shared: a later change to it by the caller
// shows in this item too. The initializers follow the order of the fields, where ID precedes
// ProviderItemID, not that of the parameters.
TrayItem::TrayItem(const WexoUtils::Guid& providerID, std::u16string providerItemID,
                   const WexoUtils::Guid& id, std::u16string name, int32_t assetType,
                   std::u16string description, std::u16string websiteURL, std::u16string badgeID,
                   bool bIsComp, std::u16string smallImageUrl, std::u16string largeImageUrl,
                   std::shared_ptr<AttributeList> unknownAttributes)
    : ProviderID(providerID),
      ID(id),
      ProviderItemID(std::move(providerItemID)),
      Name(std::move(name)),
      AssetType(assetType),
      Description(std::move(description)),
      WebsiteUrl(std::move(websiteURL)),
      BadgeID(std::move(badgeID)),
      IsComp(bIsComp),
      SmallImageUrl(std::move(smallImageUrl)),
      LargeImageUrl(std::move(largeImageUrl)),
      UnknownAttributes(std::move(unknownAttributes)) {}

Tray::Tray(const std::u16string& path)
    : m_pTray(std::make_unique<WexoTray::WTray>(FromManaged(path))) {}
// Defined here because the header only declares WTray, and unique_ptr needs the complete type to
// delete it.
Tray::~Tray() = default;

bool Tray::Create() { return m_pTray->Create(); }
bool Tray::Delete() { return m_pTray->Delete(); }
bool Tray::Rename(const std::u16string& name) { return m_pTray->Rename(FromManaged(name)); }
bool Tray::AddLocalFile(const std::u16string& path) {
    return m_pTray->AddLocalFile(FromManaged(path));
}
bool Tray::AddItem(const TrayItem& item) { return m_pTray->AddItem(ToNative(item)); }
bool Tray::DeleteItem(const TrayItem& item) { return m_pTray->DeleteItem(ToNative(item)); }

bool Tray::SetItems(const TrayItemList& items) {
    WexoTray::WTrayItems native;
    for (const auto& item : items) {
        // The whole list converts before the tray changes, so a null item leaves it as it was.
        if (!item) throw Platform::Clr::ArgumentNullException(u"items");
        // Copies go to the native call, so the new names it gives to files it copies in do not
        // show in the caller's items; read Items() again to see them.
        native.push_back(ToNative(*item));
    }
    return m_pTray->SetItems(native);
}

bool Tray::AddThumbnail(const WexoUtils::Guid& providerGuid, const WexoUtils::Guid& itemID,
                        Platform::Clr::StreamRef stream) {
    return m_pTray->AddThumbnail(providerGuid, itemID,
                                 ManagedStreamWrapper::Create(std::move(stream)));
}

Platform::Clr::StreamRef Tray::GetThumbnail(const WexoUtils::Guid& providerGuid,
                                            const WexoUtils::Guid& itemID) {
    WexoUtils::Stream stream = m_pTray->GetThumbnail(providerGuid, itemID);
    // Without this test the caller would get a wrapper around an empty stream instead of the null
    // that stands for no thumbnail.
    if (!stream) return nullptr;
    // The wrapper holds the native stream, and with it the package stays open until the caller
    // lets go of the wrapper.
    return std::make_shared<StreamWrapper>(static_cast<IStream*>(stream));
}

bool Tray::Exists() const { return m_pTray->Exists(); }
bool Tray::IsReadOnly() const { return m_pTray->IsReadOnly(); }
std::u16string Tray::Name() const { return ToManaged(m_pTray->Name()); }
std::u16string Tray::Path() const { return ToManaged(m_pTray->Path()); }

// Builds new objects from a fresh native listing, so editing one changes nothing in the tray until
// it is handed back through SetItems or AddItem.
TrayItemList Tray::Items() const {
    TrayItemList items;
    for (const WexoTray::WTrayItem& item : m_pTray->Items()) items.push_back(ToManagedItem(item));
    return items;
}

Trays::Trays(const std::u16string& path)
    : m_pTrays(std::make_unique<WexoTray::WTrays>(FromManaged(path))) {}
Trays::~Trays() = default;

TraysInfoList Trays::TraysInfo() const {
    TraysInfoList info;
    for (const auto& [path, visible] : m_pTrays->TraysInfo())
        info.emplace_back(ToManaged(path), visible);
    return info;
}

void Trays::SetTraysInfo(const TraysInfoList& info) {
    WexoTray::TraysInfoList native;
    // The order of the entries is kept, and an empty list is passed on like any other.
    for (const auto& [path, visible] : info) native.emplace_back(FromManaged(path), visible);
    m_pTrays->SetTraysInfo(native);
}

std::u16string LegacyTray::AutoConvertIfLegacyFormat(const std::u16string& trayFilePath,
                                                     bool copyReferencedFilesToTrayFolder) {
    return ToManaged(WexoTray::WLegacyTray::AutoConvertIfLegacyFormat(
        FromManaged(trayFilePath), copyReferencedFilesToTrayFolder));
}

}  // namespace WexoInterop
