/*
 * Builds root file records and supplies the comparison that puts the main part ahead of the other
 * root files.
 */
#include "containers/package/root_file_info.h"

#include <algorithm>

ZipContainerRootFileInfo::ZipContainerRootFileInfo(const wchar_t* fileKind,
                                                   const wchar_t* mediaType, const wchar_t* caption)
    : fileKind(fileKind), mediaType(mediaType) {
    if (caption != nullptr && *caption != L'\0') this->caption.SetDefaultLangString(caption);
}

namespace {

const wchar_t* SortKey(const ZipContainerRootFileInfo& info) {
    // The empty key sorts before any other text, so "main" precedes "cover" although c comes
    // before m. A record without a kind shares that key, and the index then decides.
    return info.fileKind == kRootFileKindMain ? L"" : info.fileKind.GetString();
}

}  // namespace

bool CompareRootFiles(const RootFileEntry& a, const RootFileEntry& b) {
    const int32_t order = WexoPlatform::details::CompareTerminated(
        SortKey(a.second), SortKey(b.second), WexoPlatform::CompareCase::IgnoreCase);
    if (order != 0) return order < 0;
    return a.second.index < b.second.index;
}
