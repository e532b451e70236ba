/*
 * Items are plain values filled once by the constructor, and the functions around them translate
 * asset types between three forms: the number held in memory, the name stored in the index, and
 * the file extension. The numbers tie the two tables together, since a type in the extension table
 * is a position in the name table.
 */
#include "trays/tray_item.h"

#include "foundation/io/file.h"
#include "foundation/io/path.h"
#include "foundation/strings/string_utils.h"

namespace WexoTray {

namespace {

// The position is the type number, so inserting or reordering names would shift the numbers used
// in kExtensionTypes. Every slot needs a name, because AssetTypeFromName compares them all without
// a null check.
constexpr const char* kAssetTypeNames[kAssetTypeCount] = {
    "unknown", "any",   "vectorPattern", "bitmapPattern", "photoFrame",  "imageList",
    "vector",  "photo", "template",      "font",          "photoObject", "fill"};

struct ExtensionType {
    const wchar_t* extension;
    AssetType type;
};

// Tested in this order; ".png" and ".tif" have no row.
constexpr ExtensionType kExtensionTypes[] = {
    {L".jpg", 7},  {L".jpeg", 7}, {L".bmp", 7}, {L".gif", 7},  {L".tiff", 7}, {L".ico", 7},
    {L".pxm", 7},  {L".pvx", 6},  {L".tkv", 6}, {L".pat", 6},  {L".ai", 6},   {L".pvt", 8},
    {L".pvxt", 8}, {L".ttf", 9},  {L".otf", 9}, {L".fill", 11}};

// Folds ASCII letters only. The loop stops at the end of the shorter text and the last comparison
// then rejects a mere prefix: "photo" against "photos" compares the terminator with 's'.
bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const auto fold = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (fold(*a) != fold(*b)) return false;
    }
    return *a == *b;
}

String Text(const wchar_t* text) { return text ? String(text) : String(); }

}  // namespace

const WexoUtils::Guid& LocalProviderGuid() {
    // Parsed on the first call and shared by reference afterwards.
    static const WexoUtils::Guid guid = WexoUtils::Guid::Parse(LocalProviderID);
    return guid;
}

const char* AssetTypeName(AssetType type) {
    // The type is signed, so negative numbers need their own test before indexing.
    return type >= 0 && type < kAssetTypeCount ? kAssetTypeNames[type] : kAssetTypeNames[0];
}

AssetType AssetTypeFromName(const char* name) {
    if (name == nullptr) return 0;
    for (AssetType type = 0; type < kAssetTypeCount; ++type) {
        if (EqualNoCase(name, kAssetTypeNames[type])) return type;
    }
    return 0;
}

WTrayItem::WTrayItem(const WexoUtils::Guid& providerID, const wchar_t* providerItemID,
                     const WexoUtils::Guid& id, const wchar_t* name, WexoTray::AssetType assetType,
                     const wchar_t* description, const wchar_t* websiteUrl, const wchar_t* badgeID,
                     bool isComp, const wchar_t* smallImageUrl, const wchar_t* largeImageUrl,
                     const Attributes& unknownAttributes)
    : iD_(id),
      providerID_(providerID),
      providerItemID_(Text(providerItemID)),
      name_(Text(name)),
      description_(Text(description)),
      websiteUrl_(Text(websiteUrl)),
      badgeID_(Text(badgeID)),
      assetType_(assetType),
      isComp_(isComp),
      smallImageUrl_(Text(smallImageUrl)),
      largeImageUrl_(Text(largeImageUrl)),
      unknownAttributes_(unknownAttributes) {}

bool WTrayItem::IsLocal() const { return providerID_ == LocalProviderGuid(); }

String ThumbnailEntryName(const WexoUtils::Guid& providerID, const WexoUtils::Guid& id) {
    String name(L"Thumbnails/");
    name += providerID.ToString();
    name += L'/';
    name += id.ToString();
    return name;
}

AssetType AssetTypeFromPath(String path) {
    // The link is followed once here; a target that itself ends in ".lnk" matches no row and gives
    // 0.
    if (SystemIO::Path::HasExtension(path, L".lnk")) path = SystemIO::File::ResolveShortcut(path);
    if (path.IsEmpty()) return 0;
    const String name = SystemIO::Path::GetFileName(path);
    for (const ExtensionType& row : kExtensionTypes) {
        if (SystemIO::Path::HasExtension(name, row.extension)) return row.type;
    }
    return 0;
}

}  // namespace WexoTray
