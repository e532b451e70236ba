// The rest of a stream as bytes, for tests that compare what a part or file holds.
#pragma once

#include <string>

#include "foundation/streams/stream.h"

namespace WexoTest {

// "<none>" for an empty handle, so a missing part never equals an empty one.
inline std::string ReadStreamText(WexoUtils::Stream stream) {
    if (!stream) return "<none>";
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ULONG read = 0;
        if (FAILED(static_cast<IStream*>(stream)->Read(buffer, sizeof buffer, &read)) ||
            read == 0) {
            break;
        }
        bytes.append(buffer, read);
    }
    return bytes;
}

}  // namespace WexoTest
