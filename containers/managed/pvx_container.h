// The managed face of a native document file: a zip container, or one held in the stream of a
// compound file, opened with its layout recognised and legacy metadata converted. Besides what
// ZipContainer reads, it reads the native-document properties of PvxMetadataProperty.
#pragma once

#include <concepts>
#include <string>

#include "containers/managed/zip_container.h"
#include "platform/export.h"

namespace WexoInterop {

class WEXO_EXPORT PvxContainer : public ZipContainer {
public:
    // Throws Platform::Clr::InvalidDataException when the file does not open as one.
    PvxContainer(const std::u16string& strFilePath, ZipFileOpenMode mode);

    // Whether the file opens read-only as one; never throws for one that does not.
    static bool IsPvxContainer(const std::u16string& strFilePath);

    using ZipContainer::GetStringMetadata;
    // The empty string for a property this getter does not read.
    std::u16string GetStringMetadata(PvxMetadataProperty prop) const;

    using ZipContainer::GetValueMetadata;
    // The value by exact type: int32_t for the integer rows, double, bool, and std::u16string for
    // the text rows. Throws std::bad_cast for an absent value, one of another type and a property
    // no getter reads.
    template <class T>
    requires std::same_as<T, int32_t> || std::same_as<T, double> || std::same_as<T, bool> ||
        std::same_as<T, std::u16string>
            T GetValueMetadata(PvxMetadataProperty prop)
    const {
        const WexoUtils::Any value = ReadAnyMetadata(prop);
        if constexpr (std::same_as<T, std::u16string>) {
            return WexoPlatform::ToManaged(value.Get<WexoPlatform::WexoStringW>());
        } else {
            return value.Get<T>();
        }
    }

private:
    // The value of any row that names a descriptor; empty for the others.
    WexoUtils::Any ReadAnyMetadata(PvxMetadataProperty prop) const;
};

}  // namespace WexoInterop
