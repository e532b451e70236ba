// The container's root files by full path, and "META-INF/container.xml", the older layout's
// description that stores them.
#pragma once

#include <map>
#include <memory>

#include "containers/package/root_file_info.h"
#include "platform/export.h"

namespace Wexo {
class XmlFile;
}

// Reached as ZipContainerImpl::RootFileMap. Paths order by code unit, case matters.
class WEXO_EXPORT ZipContainerRootFileMap {
public:
    using WString = WexoPlatform::WexoStringT<wchar_t>;

    // Replaces the content with the root files of a parsed description; of two with one path
    // the first wins. Always true.
    bool Read(const Wexo::XmlFile& file);
    // The description, root files in CompareRootFiles order.
    std::unique_ptr<Wexo::XmlFile> Write() const;
    void Set(const wchar_t* fullPath, const ZipContainerRootFileInfo& info);

    std::map<WString, ZipContainerRootFileInfo>& GetMap() { return map_; }
    const std::map<WString, ZipContainerRootFileInfo>& GetMap() const { return map_; }

private:
    std::map<WString, ZipContainerRootFileInfo> map_;
};
