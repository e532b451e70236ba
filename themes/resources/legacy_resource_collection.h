// The host's older numbered resources registered by name (icons, cursors, strings) with the
// modules that hold them, the shell's stock icons, and the part extraction of legacy texts.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "themes/resources/resource_id.h"

namespace Framework::Internal {

enum LegacyResourceKind : std::uint32_t { Icon = 0, Cursor = 1, String = 2 };

struct LegacyResourceEntry {
    const wchar_t* name;               // null counts as empty
    std::uint32_t id;                  // 0 for entries that are no module resources
    WexoPlatform::WexoStringW source;  // locates a resource of the module "wkspIcon"
};

class WEXO_EXPORT ILegacyResourceCollection {
public:
    virtual ~ILegacyResourceCollection();
    virtual std::optional<Resources::ResourceID> Get(const WexoPlatform::WexoStringW& name,
                                                     std::uint32_t kind) = 0;
    virtual void Register(const wchar_t* moduleName, const LegacyResourceEntry* entries,
                          std::uint32_t count, std::uint32_t kind) = 0;
    virtual void SetModule(const wchar_t* moduleName, HMODULE module) = 0;
    virtual void RemoveModule(const wchar_t* moduleName) = 0;
};

class WEXO_EXPORT LegacyResourceCollection final : public ILegacyResourceCollection {
public:
    // Registers the stock icons the shell describes, opening their modules.
    LegacyResourceCollection();
    ~LegacyResourceCollection() override;

    // The first entry of the name: its id, with the handle of its module (null when the module
    // map lacks it); a "wkspIcon" entry of id 0 gives its source instead.
    std::optional<Resources::ResourceID> Get(const WexoPlatform::WexoStringW& name,
                                             std::uint32_t kind) override;
    // Appends the first count entries (as a signed number) and sorts the registry again.
    void Register(const wchar_t* moduleName, const LegacyResourceEntry* entries,
                  std::uint32_t count, std::uint32_t kind) override;
    void SetModule(const wchar_t* moduleName, HMODULE module) override;
    // Forgets the module without releasing it.
    void RemoveModule(const wchar_t* moduleName) override;

    struct RegistryEntry {
        WexoPlatform::WexoStringW name;
        std::uint32_t id;
        WexoPlatform::WexoStringW module;
        WexoPlatform::WexoStringW source;
    };
    struct ModuleEntry {
        HMODULE module = nullptr;
        std::optional<std::uint64_t> loadCount;  // only for modules this collection opened
    };

private:
    std::vector<RegistryEntry>* Registry(std::uint32_t kind);

    struct Registries {
        std::vector<RegistryEntry> strings;
        std::vector<RegistryEntry> icons;
        std::vector<RegistryEntry> cursors;
    };
    Registries registries_;
    std::map<WexoPlatform::WexoStringW, ModuleEntry, ResourceKeyLess> modules_;
};

// Picks the part of a legacy text under a tag into result (emptied first); whether the tag was
// recognised. A text that begins with U+0001 holds tagged parts ("\1CT=caption\1TT=tooltip");
// any other text is up to three lines, "LP", "TT" and "CT", where an empty third line takes the
// second's text, or else the first's.
WEXO_EXPORT bool ExtractLegacyStringPart(const WexoPlatform::WexoStringW& text, const wchar_t* tag,
                                         WexoPlatform::WexoStringW& result);
// Drops single ampersands and turns doubled ones into one.
WEXO_EXPORT void RemoveMnemonics(WexoPlatform::WexoStringW& text);

// Loads the legacy text of a string id of a module; the built-in target answers empty texts.
using LegacyStringLoaderFunction = std::function<WexoPlatform::WexoStringW(HMODULE, std::uint32_t)>;
WEXO_EXPORT const LegacyStringLoaderFunction& LegacyStringLoader();

}  // namespace Framework::Internal
