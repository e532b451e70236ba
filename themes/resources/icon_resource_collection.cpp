/*
 * Turns a numbered data resource of an icon library into a table of names and ids, then answers
 * lookups by name with the library's handle and the id found. The constructor opens the library,
 * locates the resource and hands its bytes to the parser; the destructor gives the library back.
 * The icon and cursor classes differ only in the resource number they pass on. The parser stops at
 * the first short read and keeps what it has.
 */
#include "themes/resources/icon_resource_collection.h"

#include <algorithm>

#include "foundation/io/path.h"
#include "foundation/streams/binary_io.h"
#include "foundation/streams/mem_stream.h"
#include "platform/win/module.h"

using WexoPlatform::WexoStringW;

namespace Framework::Internal {

namespace {

constexpr std::uint32_t kIconMap = 1;
constexpr std::uint32_t kCursorMap = 2;
// The least an entry takes: an empty name's count and the id.
constexpr std::size_t kSmallestEntry = 8;

bool ReadUInt32(WexoUtils::Serialization::BufferedReader& reader, std::uint32_t& value) {
    unsigned char bytes[4];
    if (!reader.Read(bytes, sizeof bytes)) return false;
    // The top byte is widened to unsigned before its shift, since 0x80 or more moved up 24 places
    // does not fit a signed int.
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
            (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

}  // namespace

std::vector<ResourceMapEntry> ReadResourceMap(const void* data, std::size_t size) {
    WexoUtils::Serialization::StreamIO io(WexoUtils::MemStream::CreateOnBytes(data, size));
    WexoUtils::Serialization::BufferedReader reader(&io);
    std::uint32_t raw = 0;
    if (!ReadUInt32(reader, raw)) raw = 0;
    const auto count = static_cast<std::int32_t>(raw);
    std::vector<ResourceMapEntry> map;
    if (count < 1) return map;
    // A count of at least 1 means four bytes were read, so the subtraction cannot wrap. 14 bytes
    // give (14 - 4) / 8 = 1 entry, whatever larger count they claim.
    const std::size_t describable = (size - 4) / kSmallestEntry;
    map.resize(std::min(static_cast<std::size_t>(count), describable));
    for (ResourceMapEntry& entry : map) {
        WexoStringW name;
        if (!reader.ReadString(name)) break;
        // Stored before the id is read, so an entry cut inside its id keeps its name.
        entry.name = std::move(name);
        if (!ReadUInt32(reader, entry.id)) {
            entry.id = 0;
            break;
        }
    }
    return map;
}

WexoStringW DefaultIconLibraryPath() {
    // Any address inside this library names the shared object that holds it.
    static const int anchor = 0;
    WexoStringW path = SystemIO::Path::GetFolderName(
        SystemIO::Path::GetProcessFileName(const_cast<int*>(&anchor)).GetString());
    SystemIO::Path::AppendComponent(path, L"WexoIcons.dll");
    return path;
}

ResourceMapCollection::ResourceMapCollection(const wchar_t* libraryPath, std::uint32_t mapId) {
    block_.module = LoadLibraryW(libraryPath);
    if (!block_.module) return;
    HRSRC resource = FindResourceW(block_.module, mapId, RT_RCDATA);
    // A missing resource comes through as null bytes, and the size is then passed as 0, which
    // parses to an empty map while the library stays open.
    const void* bytes = LockResource(LoadResource(block_.module, resource));
    block_.map = ReadResourceMap(bytes, bytes ? SizeofResource(block_.module, resource) : 0);
}

ResourceMapCollection::~ResourceMapCollection() {
    // Handles given out by Get carry no reference of their own, so a caller that keeps one longer
    // than this collection must hold the library itself.
    if (block_.module) FreeLibrary(block_.module);
}

std::optional<Resources::ResourceID> ResourceMapCollection::Get(const WexoStringW& name) {
    const ResourceMapEntry* entry = FindFirstByKey(
        block_.map, name, [](const ResourceMapEntry& e) -> const WexoStringW& { return e.name; });
    if (!entry) return std::nullopt;
    Resources::ResourceID found;
    found.module = block_.module;
    found.id = entry->id;
    return found;
}

IconResourceCollection::IconResourceCollection(const wchar_t* libraryPath)
    : ResourceMapCollection(libraryPath, kIconMap) {}

CursorResourceCollection::CursorResourceCollection(const wchar_t* libraryPath)
    : ResourceMapCollection(libraryPath, kCursorMap) {}

std::unique_ptr<IResourceCollection<Resources::ResourceID>> LoadPlatformIconResourceCollection() {
    return std::make_unique<EmptyCollection>();
}

}  // namespace Framework::Internal
