// The managed face of a zip container: opens one by path and owns the native handle, reads its
// metadata by the property numbers of metadata_properties.h, hands out parts as managed streams
// and commits on Close. Managed strings are UTF-16; a GUID is the 16 bytes of the GUID layout.
// Nothing runs on a finaliser thread here: the destructor disposes, which releases the native
// handle without committing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "containers/managed/managed_conversions.h"
#include "containers/managed/metadata_properties.h"
#include "containers/native/zip_container.h"
#include "foundation/core/guid.h"
#include "foundation/core/managed_multi_language_string.h"
#include "foundation/strings/managed_text.h"
#include "platform/clr/date_time.h"
#include "platform/clr/stream.h"
#include "platform/export.h"

namespace WexoInterop {

enum class ZipFileOpenMode : int32_t { ReadOnly = 0, ReadWrite = 1 };

class WEXO_EXPORT ZipContainer {
public:
    // Opens the file, or creates it in ReadWrite mode when it is missing; throws
    // Platform::Clr::InvalidDataException when it does not open as a container.
    ZipContainer(const std::u16string& strFilePath, ZipFileOpenMode mode);
    // Holds no native handle: every call answers as on a closed container.
    ZipContainer();
    // Takes over a handle made with new; null holds none.
    explicit ZipContainer(::ZipContainer* pZipContainer);
    virtual ~ZipContainer();
    ZipContainer(const ZipContainer&) = delete;
    ZipContainer& operator=(const ZipContainer&) = delete;

    // Whether the file opens read-only as a container; never throws for one that does not.
    static bool IsZipContainer(const std::u16string& strFilePath);
    // Whether a native handle is held; stays true after Close.
    bool IsZipContainer() const noexcept { return m_pZipContainer != nullptr; }

    std::u16string GetStringMetadata(MetadataProperty prop) const;
    // Integers widened to double. Throws std::bad_cast for an absent value or one of another
    // type; 0.0 for a property this getter does not read.
    double GetValueMetadata(MetadataProperty prop) const;
    // The all-zero GUID for an absent value.
    WexoUtils::Guid GetGUIDMetadata(MetadataProperty prop) const;
    std::shared_ptr<MultiLanguageString> GetMultiLanguageStringMetadata(
        MetadataProperty prop) const;
    // In UTC to the second; an absent date, one past 9999-12-31, and a property that is no
    // date give the date of the time 0 (1601-01-01 00:00:00).
    Platform::Clr::DateTime GetDateMetadata(MetadataProperty prop) const;
    std::vector<WexoUtils::Guid> GetGUIDListMetadata(MetadataProperty prop) const;
    // Title and Keywords only, stored by the next Close. Throws
    // Platform::Clr::InvalidOperationException for a disposed value.
    void SetMultiLanguageStringMetadata(MetadataProperty prop,
                                        const MultiLanguageString& strMultString);

    // The thumbnail nearest to the size (a side below 1 sets no limit), read directly from the
    // container; null when there is none or it does not open.
    Platform::Clr::StreamRef GetThumbnail(int preferredWidth, int preferredHeight);
    // The parts whose whole name matches the regular expression (empty: all): the archive's
    // entries, then the linked parts. Encrypted entries are not listed. Throws what the
    // pattern's compilation throws for an invalid one.
    std::vector<std::u16string> GetFileNames(const std::u16string& filterRegEx) const;
    // Reads the part directly, not seekable; null when it does not open.
    Platform::Clr::StreamRef OpenFileStream(const std::u16string& locationInZip);
    // Compares ContentVersion with `version` component by component; a missing one is 0.
    bool IsVersionOlderThan(const std::u16string& version) const;
    bool ExtractFile(const std::u16string& locationInZip, const std::u16string& locationOnDisk);

    // Commits. False when there is nothing open or the commit failed; a failed commit leaves the
    // container open for another try.
    bool Close();
    // Releases the native handle without committing; a second call does nothing.
    void Dispose();

protected:
    // The native object with the deleter of its own class.
    using NativePtr = std::unique_ptr<::ZipContainer, void (*)(::ZipContainer*)>;
    // For the constructors: takes over an opened handle of any native class, or throws
    // Platform::Clr::InvalidDataException for an empty one (which goes with the call).
    template <class Handle>
    static NativePtr Adopt(Handle opened) {
        if (!opened) ThrowInvalidContainer();
        return NativePtr(new Handle(std::move(opened)),
                         [](::ZipContainer* p) { delete static_cast<Handle*>(p); });
    }
    explicit ZipContainer(NativePtr native);
    // For the probing statics: whether the handle opened; it is closed before it goes.
    template <class Handle>
    static bool Probe(Handle opened) {
        const bool isOpen = static_cast<bool>(opened);
        opened.Close();
        return isOpen;
    }
    virtual void Dispose(bool disposing);
    // The handle held, or an empty one.
    ::ZipContainer& Native() const;
    // The handle held; null when none.
    ::ZipContainer* NativeObject() const noexcept { return m_pZipContainer.get(); }
    // The value of a property that `reader` reads; empty when it reads another.
    template <class Property>
    WexoUtils::Any ReadMetadata(Property prop, MetadataReader reader) const {
        const Metadata::Property::Def* def = DescriptorReadBy(prop, reader);
        return def ? Native().GetMetadata(*def) : WexoUtils::Any();
    }
    template <class Property>
    std::u16string ReadStringMetadata(Property prop) const {
        const Metadata::Property::Def* def = DescriptorReadBy(prop, MetadataReader::String);
        return def ? WexoPlatform::ToManaged(Native().GetStringMetadata(*def)) : std::u16string();
    }

private:
    static void Delete(::ZipContainer* p) { delete p; }

    NativePtr m_pZipContainer{nullptr, &Delete};
};

}  // namespace WexoInterop
