/*
 * Works on the native font package held in m_pFontContainer, turning paths and names between
 * managed and native strings; Dispose empties that pointer, after which IsValid is false and
 * GetFontNames returns an empty list.
 */
#include "containers/managed/font_container.h"

#include "containers/managed/managed_conversions.h"
#include "foundation/strings/managed_text.h"
#include "foundation/strings/string_utils.h"

namespace WexoInterop {

FontContainer::FontContainer(const std::u16string& strFilePath, ZipFileOpenMode mode)
    : m_pFontContainer(std::make_unique<::FontContainer>(
          ::FontContainer::Open(WexoPlatform::FromManaged(strFilePath).GetString(),
                                static_cast<ZipFile::OpenMode>(mode)))) {
    // Tests the opened object, not the pointer. IsValid asks for more: a new, empty package passes
    // here yet is not valid.
    if (!*m_pFontContainer) ThrowInvalidContainer();
}

FontContainer::~FontContainer() { Dispose(true); }

bool FontContainer::IsValid() const { return m_pFontContainer && m_pFontContainer->IsValid(); }

std::vector<std::u16string> FontContainer::GetFontNames() const {
    std::vector<std::u16string> names;
    if (!IsValid()) return names;
    for (const auto& record : *m_pFontContainer->GetFontTpkVector()) {
        if (!record) continue;
        WexoPlatform::WexoStringW name = record->FullFontName;
        name.Remove(L'[');
        // "[Plain] [Plain Bold]" is "Plain] Plain Bold]" by now, and its first piece is "Plain".
        const auto pieces = WexoUtils::String::Split(name.GetString(), L']', true, true);
        if (!pieces.empty()) names.push_back(WexoPlatform::ToManaged(pieces.front()));
    }
    return names;
}

void FontContainer::Dispose() { Dispose(true); }

void FontContainer::Dispose(bool /*disposing*/) { m_pFontContainer.reset(); }

}  // namespace WexoInterop
