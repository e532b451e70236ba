/*
 * Keeps a table from part name to reference and converts it to and from a linkInfo XML document.
 * Read rebuilds the table from the link elements, and Write produces one element for each entry.
 * Text is wide in the table and UTF-8 in the XML, so both paths convert at the attributes. Set,
 * Remove, Contains, Get and List work on the table alone; nothing is stored until a caller saves
 * what Write returns.
 */
#include "containers/package/link_map.h"

#include <cwchar>

#include "foundation/strings/string_utils.h"
#include "platform/win/utf8.h"
#include "xml/tree/xml_file.h"

namespace {

ZipContainerLinkMap::WString FromUtf8(const char* text) {
    return ZipContainerLinkMap::WString(Platform::Win32::Utf8ToWide(text).c_str());
}

}  // namespace

bool ZipContainerLinkMap::Read(const Wexo::XmlFile& file) {
    map_.clear();
    // The top element named linkInfo, found without building an XPath mirror of the document.
    const TiXmlElement* linkInfo = file.document.FirstChildElement("linkInfo");
    if (linkInfo == nullptr) return true;
    for (const TiXmlNode* child = linkInfo->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        const TiXmlElement* link = child->ToElement();
        // ToElement gives null for comments and text, which are skipped along with elements of
        // another name.
        if (link == nullptr || link->ValueStr() != "link") continue;
        const char* part = link->Attribute("part");
        const char* ref = link->Attribute("ref");
        if (part == nullptr || *part == '\0' || ref == nullptr || *ref == '\0') continue;
        // Assignment lets the last of two links with one part name win.
        map_[FromUtf8(part)] = FromUtf8(ref);
    }
    return true;
}

std::unique_ptr<Wexo::XmlFile> ZipContainerLinkMap::Write() const {
    auto file = std::make_unique<Wexo::XmlFile>();
    file->AddDeclaration();
    TiXmlElement* linkInfo = file->GetOrCreateElement(L"/linkInfo");
    for (const auto& [part, ref] : map_) {
        TiXmlElement link("link");
        link.SetAttribute("part", Platform::Win32::WideToUtf8(part.GetString()));
        link.SetAttribute("ref", Platform::Win32::WideToUtf8(ref.GetString()));
        linkInfo->InsertEndChild(link);
    }
    return file;
}

void ZipContainerLinkMap::Set(const wchar_t* partName, const wchar_t* reference) {
    map_[WString(partName)] = WString(reference);
}

bool ZipContainerLinkMap::Remove(const wchar_t* partName) {
    return map_.erase(WString(partName)) != 0;
}

bool ZipContainerLinkMap::Contains(const wchar_t* partName) const {
    return map_.count(WString(partName)) != 0;
}

ZipContainerLinkMap::WString ZipContainerLinkMap::Get(const wchar_t* partName) const {
    auto it = map_.find(WString(partName));
    // An empty result can also be a link stored with an empty reference; Contains tells the two
    // apart.
    return it == map_.end() ? WString() : it->second;
}

ZipContainerLinkMap::Entries ZipContainerLinkMap::List(const wchar_t* pattern) const {
    Entries entries;
    const bool all = pattern == nullptr || *pattern == L'\0';
    // The length is taken only for a real pattern, since wcslen must not be given null.
    const auto patternLength = all ? 0 : static_cast<int32_t>(std::wcslen(pattern));
    for (const auto& entry : map_) {
        if (all || WexoUtils::String::RegexMatch(entry.first.GetString(), entry.first.GetLength(),
                                                 pattern, patternLength)) {
            entries.push_back(entry);
        }
    }
    return entries;
}
