// The container's table of links: part names that are read through a reference instead of an
// entry, and the links part that stores them.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace Wexo {
class XmlFile;
}

// Reached as ZipContainerImpl::LinkMap. Names order by code unit, case matters.
class WEXO_EXPORT ZipContainerLinkMap {
public:
    using WString = WexoPlatform::WexoStringT<wchar_t>;
    using Entries = std::vector<std::pair<WString, WString>>;

    // Replaces the content with the links of a parsed links part; a document whose root is not
    // "linkInfo" leaves the map empty. Always true.
    bool Read(const Wexo::XmlFile& file);
    // A links part holding every entry in map order.
    std::unique_ptr<Wexo::XmlFile> Write() const;

    void Set(const wchar_t* partName, const wchar_t* reference);
    bool Remove(const wchar_t* partName);
    bool Contains(const wchar_t* partName) const;
    // The empty text when the name has no link.
    WString Get(const wchar_t* partName) const;
    // Entries whose whole name matches the pattern; all of them for a null or empty pattern.
    Entries List(const wchar_t* pattern) const;

    bool IsEmpty() const { return map_.empty(); }
    const std::map<WString, WString>& GetMap() const { return map_; }

private:
    std::map<WString, WString> map_;
};
