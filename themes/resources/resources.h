// The user-interface resources service: strings, icons and cursors by key or name, and the
// host's numeric legacy string ids turned into string keys.
#pragma once

#include <atomic>
#include <memory>

#include "themes/resources/icon_resource_collection.h"
#include "themes/resources/legacy_resource_collection.h"
#include "themes/resources/resource_guid_map.h"
#include "themes/resources/resource_id.h"

namespace Framework::Internal {

// No operation reports an error: what no source holds gives an empty text or a default record.
class WEXO_EXPORT IResources {
public:
    virtual ~IResources();
    // The text of a string key in the wanted part (StringPart); empty when nothing is found.
    virtual WexoPlatform::WexoStringW GetString(const WexoPlatform::WexoStringW& key,
                                                std::uint32_t kind) = 0;
    virtual Resources::ResourceID GetIcon(const WexoPlatform::WexoStringW& name) = 0;
    virtual Resources::ResourceID GetCursor(const WexoPlatform::WexoStringW& name) = 0;
    // The whole text, or else the caption, tooltip body and header each behind U+0001 and its
    // tag ("CT=", "TT=", "TH="), with doubled backslashes made single.
    virtual WexoPlatform::WexoStringW GetTaggedString(const WexoPlatform::WexoStringW& key) = 0;
    // The same with the tooltip header before the body.
    virtual WexoPlatform::WexoStringW GetTaggedStringHeaderFirst(
        const WexoPlatform::WexoStringW& key) = 0;
    // The string key of a numeric string id of a host module, or empty.
    virtual WexoPlatform::WexoStringW GetLegacyStringKey(WexoPlatform::WexoStringW moduleName,
                                                         std::uint32_t id) = 0;
    virtual void RegisterLegacyModule(const wchar_t* moduleName, HMODULE module) = 0;
    virtual void UnregisterLegacyModule(const wchar_t* moduleName) = 0;
    virtual void RegisterLegacyResources(const wchar_t* moduleName,
                                         const LegacyResourceEntry* entries, std::uint32_t count,
                                         std::uint32_t kind) = 0;
};

// The host application's name ("Inkvale", "Basko Pixmor", "Basko Tekvo"), which decides the
// modules preferred by GetLegacyStringKey; empty unless the host sets it.
WEXO_EXPORT WexoPlatform::WexoStringW& HostApplicationName();

class WEXO_EXPORT ResourcesImpl final : public IResources {
public:
    // Reads the string files, opens the icon library (its default place unless a path is given)
    // for both maps, builds the GUID map from `guidRows` (the library's table by default) and
    // registers the stock icons.
    ResourcesImpl();
    ResourcesImpl(const wchar_t* iconLibraryPath, std::span<const ResourceGuidRow> guidRows);
    ~ResourcesImpl() override;

    WexoPlatform::WexoStringW GetString(const WexoPlatform::WexoStringW& key,
                                        std::uint32_t kind) override;
    Resources::ResourceID GetIcon(const WexoPlatform::WexoStringW& name) override;
    Resources::ResourceID GetCursor(const WexoPlatform::WexoStringW& name) override;
    WexoPlatform::WexoStringW GetTaggedString(const WexoPlatform::WexoStringW& key) override;
    WexoPlatform::WexoStringW GetTaggedStringHeaderFirst(
        const WexoPlatform::WexoStringW& key) override;
    WexoPlatform::WexoStringW GetLegacyStringKey(WexoPlatform::WexoStringW moduleName,
                                                 std::uint32_t id) override;
    void RegisterLegacyModule(const wchar_t* moduleName, HMODULE module) override;
    void UnregisterLegacyModule(const wchar_t* moduleName) override;
    void RegisterLegacyResources(const wchar_t* moduleName, const LegacyResourceEntry* entries,
                                 std::uint32_t count, std::uint32_t kind) override;

private:
    WexoPlatform::WexoStringW Tagged(const WexoPlatform::WexoStringW& key, bool headerFirst);

    std::unique_ptr<IResourceCollection<WexoPlatform::WexoStringW>> strings_;
    std::unique_ptr<IconResourceCollection> icons_;
    std::unique_ptr<IResourceCollection<Resources::ResourceID>> platformIcons_;
    std::unique_ptr<CursorResourceCollection> cursors_;
    ResourceGuidMap guidMap_;
    std::unique_ptr<ILegacyResourceCollection> legacy_;
};

// The override when one is installed, else the built-in service, built by the first call.
WEXO_EXPORT IResources& GetResources();

}  // namespace Framework::Internal

// A service of the host's that replaces the built-in one; empty by default.
WEXO_EXPORT extern std::atomic<Framework::Internal::IResources*> g_pResourcesOverride;

namespace Framework::Resources {

// The whole text of the key.
WEXO_EXPORT WexoPlatform::WexoStringW GetString(const WexoPlatform::WexoStringW& key);

}  // namespace Framework::Resources
