#include "trays/tray_files.h"

#include "foundation/io/native_path.h"
#include "platform/win/file_share.h"
#include "platform/win/file_system.h"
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
    // The attribute, which the replace path honours too, or what the system lets this process
    // do: a file it may not write would fail every write.
    return (AttributesOf(path) & FILE_ATTRIBUTE_READONLY) != 0 || !MayWrite(path);
}

bool MayWrite(const String& path) { return Platform::Win32::MayWrite(NativePath(path).c_str()); }

WexoUtils::Guid NewGuid() {
    WexoUtils::Guid id;
    UuidCreate(&id);
    return id;
}

}  // namespace WexoTray
