/*
 * Builds one display list of tray folders from up to three sources, in falling priority: legacy
 * root files, the order file, and a scan of the root folder. TraysInfo runs them in that sequence
 * over one shared list, and since the first mention of a folder wins, the sequence decides both
 * position and visibility. Expand and Store translate between the full paths in the list and the
 * root-relative form in the files. WriteTrayOrder serves both SetTraysInfo and the takeover of a
 * legacy order.
 */
#include "trays/trays.h"

#include <algorithm>
#include <cstring>

#include "foundation/io/directory.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/text/conversions.h"
#include "platform/win/file_api.h"
#include "trays/legacy_tray.h"
#include "trays/tray_files.h"
#include "xml/tree/xml_file.h"
#include "xml/xpath/tiny_xpath.h"

namespace WexoTray {

namespace {

namespace Path = SystemIO::Path;

constexpr const wchar_t* kOrderFile = L"TrayOrder.xml";
// Kept with its backslash so that order files interchange with Windows writers.
constexpr const wchar_t* kRootPrefix = L"*\\";
constexpr uint32_t kUtf8 = 65001;

bool IsSeparator(wchar_t ch) { return ch == L'/' || ch == L'\\'; }

// The first entry for a folder keeps its place and visibility; a later one that differs at most in
// case is dropped.
void AppendUnlessListed(TraysInfoList& info, const String& path, bool visible) {
    for (const auto& [listed, ignored] : info) {
        if (listed.CompareNoCase(path) == 0) return;
    }
    info.emplace_back(path, visible);
}

// The prefix is matched in lower case, so "ROOTTRAYS.XML" counts and "myroottray.xml" does not.
bool IsLegacyRootFile(const String& name) {
    String lower = name;
    lower.MakeLower();
    return lower.StartsWith(L"roottray") && Path::HasExtension(name, L".xml");
}

}  // namespace

WTrays::WTrays(const String& root) : root_(root) {}

// Turns "*\sub\B" into root, sub and B joined with native separators; Mid(2) drops the two prefix
// characters. A path without the prefix comes back unchanged, a null attribute as an empty string.
String WTrays::Expand(const char* text) const {
    String path = text ? WexoUtils::String::MultiByteToWide(text, -1, kUtf8) : String();
    if (!path.StartsWith(kRootPrefix)) return path;
    String full = root_;
    Path::AppendComponent(full, path.Mid(2));
    Path::ToNativeSeparators(full);
    return full;
}

// Reverses Expand. With root "/r", the path "/r/A" becomes "*\A", while "/rSibling/T" and "/r"
// itself stay as they are.
String WTrays::Store(const String& path) const {
    const int32_t length = root_.GetLength();
    if (length == 0 || !path.StartsWith(root_)) return path;
    const bool rootEndsInSeparator = IsSeparator(root_[length - 1]);
    // The length test comes first because path[length] lies past the end when the path equals the
    // root.
    if (!rootEndsInSeparator && (path.GetLength() == length || !IsSeparator(path[length]))) {
        return path;
    }
    String rest = path.Mid(length);
    rest.TrimLeft(L"/\\");
    return String(kRootPrefix) + rest;
}

std::vector<String> WTrays::ReadLegacyRootTrays(TraysInfoList& info) const {
    std::vector<String> read;
    for (const String& file : SystemIO::Directory::GetEntries(root_, false)) {
        if (!IsLegacyRootFile(Path::GetFileName(file))) continue;
        Wexo::XmlFile document(file.GetString());
        // An unreadable or malformed file stays for a later reader.
        if (document.document.Error() || document.document.RootElement() == nullptr) continue;
        read.push_back(file);
        const TiXmlNode* root = TinyXPath::SelectFirstNode(&document.document, "/ArrayOfTray");
        if (root == nullptr || root->ToElement() == nullptr) continue;
        for (const TiXmlElement* tray = root->FirstChildElement("Tray"); tray != nullptr;
             tray = tray->NextSiblingElement("Tray")) {
            // Conversion runs before TraysInfo filters the list, so a package that has just become
            // a folder passes as existing.
            const String folder =
                WLegacyTray::AutoConvertIfLegacyFormat(Expand(tray->Attribute("Path")), false);
            // Exactly "true" makes a tray visible; a missing attribute or another spelling hides
            // it.
            const char* visible = tray->Attribute("Visible");
            AppendUnlessListed(info, folder,
                               visible != nullptr && std::strcmp(visible, "true") == 0);
        }
    }
    return read;
}

void WTrays::ReadTrayOrder(TraysInfoList& info) const {
    String path = root_;
    Path::AppendComponent(path, kOrderFile);
    Wexo::XmlFile document(path.GetString());
    if (document.document.Error()) return;
    const TiXmlNode* root = TinyXPath::SelectFirstNode(&document.document, "/trays");
    if (root == nullptr || root->ToElement() == nullptr) return;
    for (const TiXmlElement* tray = root->FirstChildElement("tray"); tray != nullptr;
         tray = tray->NextSiblingElement("tray")) {
        const char* visible = tray->Attribute("visible");
        AppendUnlessListed(info, Expand(tray->Attribute("path")),
                           visible != nullptr && std::strcmp(visible, "true") == 0);
    }
}

TraysInfoList WTrays::TraysInfo() const {
    TraysInfoList info;
    const std::vector<String> legacyFiles = ReadLegacyRootTrays(info);
    ReadTrayOrder(info);
    std::erase_if(info, [](const auto& pair) {
        return !IsFolder(Path::WithoutTrailingSeparator(pair.first));
    });
    // The name filters apply to scanned folders alone; a listed "old~" is already in the list and
    // stays.
    for (const String& folder : SystemIO::Directory::GetEntries(root_, true)) {
        const String name = Path::GetFileName(Path::WithoutTrailingSeparator(folder));
        if (Path::HasExtension(folder, L".tmp") || folder.EndsWith(L"~") || name.StartsWith(L".")) {
            continue;
        }
        AppendUnlessListed(info, folder, true);
    }
    // The legacy order lives on in the order file; its files go only once that is written.
    if (!legacyFiles.empty() && WriteTrayOrder(info)) {
        for (const String& file : legacyFiles) DeleteFileW(file);
    }
    return info;
}

void WTrays::SetTraysInfo(const TraysInfoList& info) const { WriteTrayOrder(info); }

bool WTrays::WriteTrayOrder(const TraysInfoList& info) const {
    Wexo::XmlFile document;
    document.AddDeclaration();
    TiXmlElement* root = document.GetOrCreateElement(L"/trays");
    if (root == nullptr) return false;
    for (const auto& [path, visible] : info) {
        TiXmlElement tray("tray");
        tray.SetAttribute("visible", visible ? "true" : "false");
        tray.SetAttribute("path",
                          WexoUtils::String::WideToMultiByte(Store(path), kUtf8).GetString());
        // InsertEndChild adds a copy, so the local element may go out of scope.
        root->InsertEndChild(tray);
    }
    // Saved whole or not at all, so a failed write leaves the old order.
    String target = root_;
    Path::AppendComponent(target, kOrderFile);
    return document.SaveFile(target);
}

}  // namespace WexoTray
