/*
 * Opens a font package by having ZipContainer handle the path while a factory callback supplies a
 * font engine. Open then checks the MIME type and carries that engine over into a FontContainer.
 * The record accessors go through the engine and answer false or null when there is none.
 */
#include "containers/native/font_container.h"

#include "containers/native/zip_container.h"

namespace {

// The first argument is the null that Open puts beside this function, so it goes unused.
void MakeFontEngine(void* /*object*/, ZipContainer::Engine& engine, const ZipFile& zipFile,
                    ZipContainer::WString path, const Wexo::PathResolver& resolver) {
    CreateFontContainerImpl(engine, zipFile, std::move(path), resolver);
}

}  // namespace

FontContainer FontContainer::Open(const wchar_t* path, ZipFile::OpenMode mode) {
    ZipContainer container =
        ZipContainer::OpenPath(path, mode, kFontPackageMimeType, Wexo::PathResolver(), false, false,
                               false, {nullptr, &MakeFontEngine});
    FontContainer font;
    // A failed open and a package of another type both end in the same empty handle.
    if (container && container.GetMimeType() == kFontPackageMimeType) {
        // The factory made the engine, so it is a font engine.
        font.engine_ =
            WexoUtils::comlike_wrap(static_cast<FontContainerImpl*>(container.GetEngine()));
    }
    return font;
}

bool FontContainer::IsValid() const { return engine_ && !engine_->GetFontTpkVector().empty(); }

FontContainerImpl::Records* FontContainer::GetFontTpkVector() const {
    return engine_ ? &engine_->GetFontTpkVector() : nullptr;
}
