// The managed face of a font package: opens one by path, owns the native handle and lists the
// names of its fonts. It only reads: disposal drops the package without committing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "containers/managed/zip_container.h"
#include "containers/native/font_container.h"
#include "platform/export.h"

namespace WexoInterop {

class WEXO_EXPORT FontContainer {
public:
    // Throws Platform::Clr::InvalidDataException when the file does not open as a font package
    // (a missing file in ReadWrite mode opens as a new, empty one).
    FontContainer(const std::u16string& strFilePath, ZipFileOpenMode mode);
    virtual ~FontContainer();
    FontContainer(const FontContainer&) = delete;
    FontContainer& operator=(const FontContainer&) = delete;

    // A package with at least one record, not disposed.
    bool IsValid() const;
    // One name a record, in record order: the full name with every "[" removed, up to its first
    // "]", trimmed; records whose name gives nothing add none. Empty when not valid.
    std::vector<std::u16string> GetFontNames() const;
    // Releases the native handle; a second call does nothing.
    void Dispose();

protected:
    virtual void Dispose(bool disposing);

private:
    std::unique_ptr<::FontContainer> m_pFontContainer;
};

}  // namespace WexoInterop
