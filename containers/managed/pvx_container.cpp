/*
 * Opens the native document file and hands it to the ZipContainer base, then reads its properties
 * through the descriptor tables.
 */
#include "containers/managed/pvx_container.h"

#include "containers/native/pvx_container.h"

namespace WexoInterop {

namespace {

// Older layout for a new file, legacy metadata converted.
::PvxContainer OpenNative(const std::u16string& path, ZipFileOpenMode mode) {
    // The cast needs both mode enums to use the same numbers.
    return ::PvxContainer::Open(WexoPlatform::FromManaged(path).GetString(),
                                static_cast<ZipFile::OpenMode>(mode), nullptr, {}, false, true);
}

}  // namespace

PvxContainer::PvxContainer(const std::u16string& strFilePath, ZipFileOpenMode mode)
    : ZipContainer(Adopt(OpenNative(strFilePath, mode))) {}

bool PvxContainer::IsPvxContainer(const std::u16string& strFilePath) {
    return Probe(OpenNative(strFilePath, ZipFileOpenMode::ReadOnly));
}

std::u16string PvxContainer::GetStringMetadata(PvxMetadataProperty prop) const {
    return ReadStringMetadata(prop);
}

WexoUtils::Any PvxContainer::ReadAnyMetadata(PvxMetadataProperty prop) const {
    // The reader column is left aside here, so text rows are served too; the type is checked
    // later, by value.Get in GetValueMetadata.
    const Metadata::Property::Def* def = GetMetadataPropertyRow(prop).descriptor;
    return def ? Native().GetMetadata(*def) : WexoUtils::Any();
}

}  // namespace WexoInterop
