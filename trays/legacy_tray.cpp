/*
 * Turns an old single-file tray, a zip package holding tray.xml, into a tray folder.
 * AutoConvertIfLegacyFormat passes the path of a folder tray's index through and hands any other
 * path to Convert, which reads the items with ReadStoredTray, brings their files in as copies or
 * shortcuts, saves the new tray and only then deletes the package.
 */
#include "trays/legacy_tray.h"

#include <cstring>

#include "containers/zip/zip_file.h"
#include "foundation/io/directory.h"
#include "foundation/io/file.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/text/conversions.h"
#include "platform/win/file_api.h"
#include "trays/tray.h"
#include "trays/tray_files.h"
#include "xml/xpath/tiny_xpath.h"

namespace WexoTray {

namespace {

namespace Path = SystemIO::Path;

// 65001 is the UTF-8 code page and -1 means null-terminated; an absent attribute becomes an empty
// string.
String Wide(const char* text) {
    return text ? WexoUtils::String::MultiByteToWide(text, -1, 65001) : String();
}

}  // namespace

bool WLegacyTray::ReadStoredTray(const Wexo::XmlFile& document, WTrayItems& items) {
    // Cleared first, so a document that is refused leaves no old items behind.
    items.clear();
    if (document.document.Error()) return false;
    const TiXmlNode* root = TinyXPath::SelectFirstNode(&document.document, "/StoredTray");
    if (root == nullptr || root->ToElement() == nullptr) return false;
    for (const TiXmlElement* favorite = root->FirstChildElement("Favorite"); favorite != nullptr;
         favorite = favorite->NextSiblingElement("Favorite")) {
        const auto text = [favorite](const char* name) { return Wide(favorite->Attribute(name)); };
        const WexoUtils::Guid provider = WexoUtils::Guid::Parse(text("Provider"));
        String providerItemID;
        if (provider == LocalProviderGuid()) {
            providerItemID = text("URI");
        } else {
            // A new GUID keeps items of other providers apart, and the result is not a full path,
            // so Convert brings in no file for them.
            providerItemID = L"UnknownProviderItemID";
            providerItemID += NewGuid().ToString();
        }
        const char* isComp = favorite->Attribute("IsComp");
        items.emplace_back(provider, providerItemID, NewGuid(), text("Title"),
                           AssetTypeFromPath(text("UniqueName")), text("Description"),
                           text("PurchaseURI"), text("Badge"),
                           isComp != nullptr && std::strcmp(isComp, "true") == 0,
                           text("ThumbnailURI"), text("CompositeURI"), Attributes());
    }
    return true;
}

bool WLegacyTray::Convert(const String& packagePath, bool copy, String& trayFolder) {
    // Set before the checks, as AutoConvertIfLegacyFormat returns this path even when Convert
    // refuses, for instance because the folder already exists.
    trayFolder = packagePath;
    Path::RemoveExtension(trayFolder);
    if (SystemIO::Directory::Exists(trayFolder)) return false;
    if (!IsFile(packagePath)) return false;
    WTrayItems items;
    {
        // The enclosing block ends the archive object's lifetime before the package is deleted
        // below.
        ZipFile zip = ZipFile::Open(packagePath, ZipFile::OpenMode::ReadOnly);
        if (!zip) return false;
        const auto document = Wexo::XmlFile::LoadFromStream(zip.OpenEntry(L"tray.xml", false));
        if (!document || !ReadStoredTray(*document, items)) return false;
    }
    WTray tray(trayFolder);
    if (!tray.WriteIndexPackage({})) return false;

    bool ok = true;
    for (WTrayItem& item : items) {
        const String source = item.ProviderItemID();
        if (!Path::IsFullPath(source)) continue;
        String target = Path::ChangeFolder(source, trayFolder);
        if (copy) {
            // The call stands before ok, so one failure does not keep the remaining files from
            // being tried.
            ok =
                SystemIO::Native::CopyFileBytes(NativePath(source), NativePath(target), true) && ok;
        } else {
            ok = SystemIO::File::CreateShortcut(source, trayFolder) && ok;
            // The item then refers to the shortcut: a.png is recorded as a.png.lnk.
            target += L".lnk";
        }
        item.providerItemID_ = target;
    }
    if (ok && tray.SetItems(items)) return DeleteFileW(packagePath) != 0;
    SystemIO::Directory::Delete(trayFolder, true);
    return false;
}

String WLegacyTray::AutoConvertIfLegacyFormat(const String& trayFilePath, bool copy) {
    String folder, name;
    // Index.Tray, in any letter case, means the tray is already a folder, and that folder is the
    // answer.
    if (Path::SplitFolderAndName(trayFilePath, &folder, &name) &&
        name.CompareNoCase(L"Index.Tray") == 0) {
        Path::RemoveTrailingSeparator(folder);
        return folder;
    }
    String trayFolder;
    Convert(trayFilePath, copy, trayFolder);
    return trayFolder;
}

}  // namespace WexoTray
