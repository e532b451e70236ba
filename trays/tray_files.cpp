#include "trays/tray_files.h"

#include "foundation/io/native_path.h"
#include "platform/win/file_share.h"
#include "platform/win/rpc.h"

namespace WexoTray {

namespace {

DWORD AttributesOf(const String& path) { return SystemIO::Native::AttributesOf(NativePath(path)); }

}  // namespace

std::string NativePath(const String& path) {
    return SystemIO::Native::ToUtf8(std::wstring_view(path.GetString(), path.GetLength()));
}

bool IsFile(const String& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const String& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReadOnlyEntry(const String& path) {
    return (AttributesOf(path) & FILE_ATTRIBUTE_READONLY) != 0;
}

WexoUtils::Guid NewGuid() {
    WexoUtils::Guid id;
    UuidCreate(&id);
    return id;
}

}  // namespace WexoTray
