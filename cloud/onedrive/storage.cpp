/*
 * Implements the provider registry and the parent lookup that storage objects share. GetInst hands
 * out the one registry after entering the built-in provider; CreateProvider then finds a factory
 * by GUID and calls it with the caller's argument.
 */
#include "cloud/onedrive/storage.h"

#include <cstring>
#include <mutex>

#include "cloud/onedrive/onedrive_provider.h"

namespace WexoCloud::Storage {

WexoUtils::comlike_ptr<Folder> Object::GetParent(bool* ok) {
    const String parent = GetParentID();
    if (parent.IsEmpty()) {
        if (ok) *ok = true;
        return nullptr;
    }
    Provider* provider = GetProvider();
    // A missing provider and a failed lookup both end in a null folder, which *ok reports as
    // false.
    WexoUtils::comlike_ptr<Folder> folder = provider ? provider->GetFolderByID(parent) : nullptr;
    if (ok) *ok = static_cast<bool>(folder);
    return folder;
}

bool ProviderRegistryImpl::GuidBytesLess::operator()(const GUID& a, const GUID& b) const noexcept {
    // The fields of a GUID fill its 16 bytes without padding, so equal ids compare equal.
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

std::vector<GUID> ProviderRegistryImpl::GetProviderIDs() {
    std::vector<GUID> ids;
    ids.reserve(factories_.size());
    for (const auto& entry : factories_) ids.push_back(entry.first);
    return ids;
}

Provider* ProviderRegistryImpl::CreateProvider(const GUID& id, const WexoUtils::Any& argument) {
    const auto where = factories_.find(id);
    // The argument goes to the factory unchecked; refusing it is the factory's task.
    return where == factories_.end() ? nullptr : where->second(argument);
}

void ProviderRegistryImpl::RegisterProvider(const GUID& id, ProviderFactory factory) {
    // emplace leaves an existing entry alone, so the first factory stays.
    if (factory) factories_.emplace(id, factory);
}

// The built-in provider is registered where the process-wide registry is first handed out, so
// nothing depends on the order of static initialisers.
ProviderRegistry* ProviderRegistry::GetInst() {
    // Threads that arrive during the first call wait in call_once until the provider is
    // registered.
    static std::once_flag registered;
    ProviderRegistryImpl* registry = ProviderRegistryImpl::GetInstance();
    std::call_once(registered, [registry] {
        registry->RegisterProvider(SkyDriveStorageProvider::kProviderID,
                                   &SkyDriveStorageProvider::Create);
    });
    return registry;
}

}  // namespace WexoCloud::Storage
