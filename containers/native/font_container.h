// The handle of one font package, opened by path, which hands out the package's font records.
// Destroying it drops the engine without committing.
#pragma once

#include "containers/fonts/font_container_impl.h"
#include "platform/export.h"

class WEXO_EXPORT FontContainer {
public:
    FontContainer() = default;
    FontContainer(FontContainer&& other) noexcept = default;
    FontContainer& operator=(FontContainer&& other) noexcept = default;
    FontContainer(const FontContainer&) = delete;
    FontContainer& operator=(const FontContainer&) = delete;
    ~FontContainer() = default;

    // An existing file in the older layout; a missing one (writable modes) becomes a new empty
    // package. Empty when the file is no container or its MIME type is not exactly the font
    // package's.
    static FontContainer Open(const wchar_t* path, ZipFile::OpenMode mode);

    // An engine with at least one record.
    bool IsValid() const;
    // Owned by the handle, valid while it holds the engine; null for an empty handle.
    FontContainerImpl::Records* GetFontTpkVector() const;

    explicit operator bool() const { return engine_ != nullptr; }
    FontContainerImpl* GetEngine() const { return engine_.get(); }

private:
    WexoUtils::comlike_ptr<FontContainerImpl> engine_;
};
