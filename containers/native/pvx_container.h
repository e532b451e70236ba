// The handle of a native document file: a compound file whose stream "PvxContainerStream"
// holds a zip container (read-only opens only), or a zip container file itself.
#pragma once

#include "containers/native/zip_container.h"

class WEXO_EXPORT PvxContainer : public ZipContainer {
public:
    static constexpr const wchar_t* kStreamName = L"PvxContainerStream";

    PvxContainer() = default;
    explicit PvxContainer(ZipContainer&& container) : ZipContainer(std::move(container)) {}

    // Read-only: the container in the stream of a compound file, legacy metadata converted; no
    // fall-back once that stream opened. A file with no such stream, any other file and every
    // writable mode: the path as a zip container, its layout recognised.
    static PvxContainer Open(const wchar_t* path, ZipFile::OpenMode mode, const wchar_t* mimeType,
                             const Wexo::PathResolver& resolver, bool newLayout, bool legacy);
    static PvxContainer OpenStream(WexoUtils::Stream stream, const Wexo::PathResolver& resolver);
};
