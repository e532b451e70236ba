/*
 * Translates between the item list and the "/trayIndex" document, one "item" element for each item
 * in list order. Local files have a full path in memory and a path relative to the tray folder in
 * the document, so a tray can be moved or renamed without touching its index. Attributes the
 * reader does not know travel with the item and are written out again. Opening and saving the
 * package is left to the caller.
 */
#include "trays/tray_index.h"

#include <cstring>

#include "foundation/io/path.h"
#include "foundation/text/conversions.h"
#include "platform/win/rpc.h"
#include "xml/xpath/tiny_xpath.h"

namespace WexoTray {

namespace {

constexpr uint32_t kUtf8 = 65001;

// The order in which the writer sets them, after the unknown attributes.
constexpr const char* kKnownAttributes[] = {
    "largeImageUrl",  "smallImageUrl", "isComp",    "badgeID",
    "webSiteUrl",     "description",   "assetType", "id",
    "providerItemID", "providerID",    "name"};

// The comparison minds case: "ID" is not "id" and is carried along as an unknown attribute.
bool IsKnown(const char* name) {
    for (const char* known : kKnownAttributes) {
        if (std::strcmp(known, name) == 0) return true;
    }
    return false;
}

// A missing attribute arrives as null and becomes an empty string, which is why the writer may
// leave out empty values.
String Wide(const char* text) {
    if (text == nullptr) return String();
    return WexoUtils::String::MultiByteToWide(text, -1, kUtf8);
}

String Attribute(const TiXmlElement& element, const char* name) {
    return Wide(element.Attribute(name));
}

void Set(TiXmlElement& element, const char* name, const String& value) {
    element.SetAttribute(name, WexoUtils::String::WideToMultiByte(value, kUtf8).GetString());
}

void SetUnlessEmpty(TiXmlElement& element, const char* name, const String& value) {
    if (!value.IsEmpty()) Set(element, name, value);
}

}  // namespace

// The list is emptied first, so after a false answer it holds nothing. True with an empty list
// means an index without items.
bool ReadTrayIndex(WTrayItems& items, const Wexo::XmlFile& document, const String& trayFolder) {
    items.clear();
    // A document that failed to parse holds what came before the fault: read it as absent.
    if (document.document.Error()) return false;
    const TiXmlNode* root = TinyXPath::SelectFirstNode(&document.document, "/trayIndex");
    if (root == nullptr || root->ToElement() == nullptr) return false;
    for (const TiXmlElement* element = root->FirstChildElement("item"); element != nullptr;
         element = element->NextSiblingElement("item")) {
        const WexoUtils::Guid providerID =
            WexoUtils::Guid::Parse(Attribute(*element, "providerID"));
        String providerItemID = Attribute(*element, "providerItemID");
        if (providerID == LocalProviderGuid()) {
            // The writer's relative form starts with "./"; the full path goes without it.
            if (providerItemID.StartsWith(L"./") || providerItemID.StartsWith(L".\\")) {
                // Both separators are accepted and two characters cut: in the tray "/t/Fav",
                // "./a.jpg" becomes "a.jpg" and then "/t/Fav/a.jpg".
                providerItemID = providerItemID.Mid(2);
            }
            String full = trayFolder;
            SystemIO::Path::AppendComponent(full, providerItemID);
            providerItemID = full;
        }
        Attributes unknown;
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            if (!IsKnown(attribute->Name())) {
                unknown.emplace_back(Wide(attribute->Name()), Wide(attribute->Value()));
            }
        }
        // Just the exact text "true" counts, the form the writer uses; "True", "1" or no attribute
        // read as false.
        const char* isComp = element->Attribute("isComp");
        items.emplace_back(
            providerID, providerItemID, WexoUtils::Guid::Parse(Attribute(*element, "id")),
            Attribute(*element, "name"), AssetTypeFromName(element->Attribute("assetType")),
            Attribute(*element, "description"), Attribute(*element, "webSiteUrl"),
            Attribute(*element, "badgeID"), isComp != nullptr && std::strcmp(isComp, "true") == 0,
            Attribute(*element, "smallImageUrl"), Attribute(*element, "largeImageUrl"), unknown);
    }
    return true;
}

// Appends to the root and removes nothing, so the document should be a new one, as
// WriteIndexPackage passes it; otherwise earlier items would remain beside the new ones.
bool WriteTrayIndex(const WTrayItems& items, Wexo::XmlFile& document, const String& trayFolder) {
    TiXmlElement* root = document.GetOrCreateElement(L"/trayIndex");
    if (root == nullptr) return false;
    for (const WTrayItem& item : items) {
        TiXmlElement element("item");
        // These go first: setting a name again replaces its value, so a known attribute set below
        // wins over an unknown one of the same name.
        for (const auto& [name, value] : item.UnknownAttributes()) {
            element.SetAttribute(WexoUtils::String::WideToMultiByte(name, kUtf8).GetString(),
                                 WexoUtils::String::WideToMultiByte(value, kUtf8).GetString());
        }
        SetUnlessEmpty(element, "largeImageUrl", item.LargeImageUrl());
        SetUnlessEmpty(element, "smallImageUrl", item.SmallImageUrl());
        element.SetAttribute("isComp", item.IsComp() ? "true" : "false");
        // Written even when empty, unlike the URLs and the description; the reader makes an empty
        // string of either form.
        Set(element, "badgeID", item.BadgeID());
        SetUnlessEmpty(element, "webSiteUrl", item.WebsiteUrl());
        SetUnlessEmpty(element, "description", item.Description());
        element.SetAttribute("assetType", AssetTypeName(item.AssetType()));
        WexoUtils::Guid id = item.ID();
        // The new ID ends up in the document alone, as the item is const. WriteIndexPackage
        // numbers its items beforehand, because thumbnail names are built from the same ID.
        if (id.IsNil()) UuidCreate(&id);
        Set(element, "id", id.ToString());
        String providerItemID = item.ProviderItemID();
        if (item.IsLocal()) {
            // The reverse of the join in ReadTrayIndex; other providers' identifiers are written
            // as they are.
            providerItemID = SystemIO::Path::GetRelativePath(trayFolder, providerItemID);
        }
        Set(element, "providerItemID", providerItemID);
        Set(element, "providerID", item.ProviderID().ToString());
        Set(element, "name", item.Name());
        // TinyXML inserts a copy, so the local element may go at the end of the pass.
        root->InsertEndChild(element);
    }
    return true;
}

}  // namespace WexoTray
