// The icon and cursor name maps of the icon library, and the platform-icon collection, which
// holds nothing here.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "themes/resources/resource_id.h"

namespace Framework::Internal {

struct ResourceMapEntry {
    WexoPlatform::WexoStringW name;
    std::uint32_t id = 0;
};

// Reads a name map: a 32-bit little-endian count, then per entry a length-prefixed UTF-16 name
// and a 32-bit id. A count below 1 gives an empty map. Data that ends early leaves the entries
// not read with an empty name and id 0; the map never holds more entries than the bytes after
// the count could describe (8 each at least), so a damaged count costs no memory.
WEXO_EXPORT std::vector<ResourceMapEntry> ReadResourceMap(const void* data, std::size_t size);

// "WexoIcons.dll" in the folder of the shared object that holds this library.
WEXO_EXPORT WexoPlatform::WexoStringW DefaultIconLibraryPath();

// One map of the icon library, answered by name with the library's handle and the entry's id.
class WEXO_EXPORT ResourceMapCollection : public IResourceCollection<Resources::ResourceID> {
public:
    // Opens the library (its own reference) and reads its data resource `mapId`; a library that
    // cannot be opened gives an empty map.
    ResourceMapCollection(const wchar_t* libraryPath, std::uint32_t mapId);
    ~ResourceMapCollection() override;
    ResourceMapCollection(const ResourceMapCollection&) = delete;
    ResourceMapCollection& operator=(const ResourceMapCollection&) = delete;

    // The map is searched in its stored order, which must be ascending by name.
    std::optional<Resources::ResourceID> Get(const WexoPlatform::WexoStringW& name) override;

    HMODULE Module() const { return block_.module; }

private:
    struct Block {
        HMODULE module = nullptr;
        std::vector<ResourceMapEntry> map;
    };
    Block block_;
};

class WEXO_EXPORT IconResourceCollection final : public ResourceMapCollection {
public:
    explicit IconResourceCollection(const wchar_t* libraryPath);
};

class WEXO_EXPORT CursorResourceCollection final : public ResourceMapCollection {
public:
    explicit CursorResourceCollection(const wchar_t* libraryPath);
};

class WEXO_EXPORT EmptyCollection final : public IResourceCollection<Resources::ResourceID> {
public:
    std::optional<Resources::ResourceID> Get(const WexoPlatform::WexoStringW&) override {
        return std::nullopt;
    }
};

WEXO_EXPORT std::unique_ptr<IResourceCollection<Resources::ResourceID>>
LoadPlatformIconResourceCollection();

}  // namespace Framework::Internal
