#include "containers/package/root_file_info.h"

#include <algorithm>

ZipContainerRootFileInfo::ZipContainerRootFileInfo(const wchar_t* fileKind,
                                                   const wchar_t* mediaType, const wchar_t* caption)
    : fileKind(fileKind), mediaType(mediaType) {
    if (caption != nullptr && *caption != L'\0') this->caption.SetDefaultLangString(caption);
}

namespace {

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

const wchar_t* SortKey(const ZipContainerRootFileInfo& info) {
    return info.fileKind == kRootFileKindMain ? L"" : info.fileKind.GetString();
}

}  // namespace

bool CompareRootFiles(const RootFileEntry& a, const RootFileEntry& b) {
    const wchar_t* keyA = SortKey(a.second);
    const wchar_t* keyB = SortKey(b.second);
    for (; *keyA != L'\0' && *keyB != L'\0'; ++keyA, ++keyB) {
        wchar_t ca = FoldAscii(*keyA);
        wchar_t cb = FoldAscii(*keyB);
        if (ca != cb) return ca < cb;
    }
    if (*keyA != *keyB) return *keyA == L'\0';
    return a.second.index < b.second.index;
}
