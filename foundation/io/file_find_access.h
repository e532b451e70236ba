// The current entry's attributes, for the folder operations of this folder (not exported).
#pragma once

#include "foundation/io/file_find.h"

namespace WexoUtils {

struct FileFindAccess {
    static DWORD Attributes(const FileFind& find);
};

}  // namespace WexoUtils
