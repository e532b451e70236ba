/*
 * Wraps a native container for callers that work with UTF-16 strings, managed streams and managed
 * dates. Opening goes through OpenNative, which converts the path, and then Adopt, which throws
 * for a handle that did not open. The metadata getters ask DescriptorReadBy whether the property
 * is theirs and answer an empty result if it is not. Native() supplies the held handle, or a
 * shared empty one, so its callers need no null test. Changes reach the file only through Close;
 * Dispose just drops the handle.
 */
#include "containers/managed/zip_container.h"

#include <typeinfo>

#include "containers/managed/managed_conversions.h"
#include "foundation/core/version.h"
#include "platform/clr/exception.h"
#include "xml/metadata/data_types.h"

namespace WexoInterop {

namespace {

using WexoPlatform::FromManaged;
using WexoPlatform::ToManaged;

::ZipContainer OpenNative(const std::u16string& path, ZipFileOpenMode mode) {
    // The mode is cast by number, so ZipFileOpenMode must keep the same values as
    // ZipFile::OpenMode.
    return ::ZipContainer::Open(FromManaged(path).GetString(), static_cast<ZipFile::OpenMode>(mode),
                                nullptr, {});
}

}  // namespace

ZipContainer::ZipContainer(const std::u16string& strFilePath, ZipFileOpenMode mode)
    : ZipContainer(Adopt(OpenNative(strFilePath, mode))) {}

ZipContainer::ZipContainer() = default;

// Delete suits an object allocated as ::ZipContainer itself; another native class goes through
// Adopt, whose deleter casts back to the class it allocated.
ZipContainer::ZipContainer(::ZipContainer* pZipContainer)
    : m_pZipContainer(pZipContainer, &Delete) {}

ZipContainer::ZipContainer(NativePtr native) : m_pZipContainer(std::move(native)) {}

// Virtual dispatch stops at this class inside a destructor, so a derived override of Dispose(bool)
// is not reached from here.
ZipContainer::~ZipContainer() { Dispose(true); }

bool ZipContainer::IsZipContainer(const std::u16string& strFilePath) {
    // ReadOnly keeps the probe from creating a file that is missing.
    return Probe(OpenNative(strFilePath, ZipFileOpenMode::ReadOnly));
}

std::u16string ZipContainer::GetStringMetadata(MetadataProperty prop) const {
    return ReadStringMetadata(prop);
}

double ZipContainer::GetValueMetadata(MetadataProperty prop) const {
    const Metadata::Property::Def* def = DescriptorReadBy(prop, MetadataReader::Value);
    if (!def) return 0.0;
    const WexoUtils::Any value = Native().GetMetadata(*def);
    // The integer rows widen; the others hold a double. Both takes are by exact type.
    if (*def->type == typeid(Metadata::DataType::Int)) return value.Get<int>();
    // Get has no fallback, unlike the TryGet of the other getters, so an absent value throws here.
    return value.Get<double>();
}

WexoUtils::Guid ZipContainer::GetGUIDMetadata(MetadataProperty prop) const {
    const WexoUtils::Any value = ReadMetadata(prop, MetadataReader::GUID);
    // The value may be held as the platform GUID or as the library's Guid. The platform one is
    // taken first; TryGet covers the other and turns an absent value into zeros.
    if (value.IsTypeCompatible<GUID>()) return value.Get<GUID>();
    return value.TryGet<WexoUtils::Guid>(WexoUtils::Guid());
}

std::shared_ptr<MultiLanguageString> ZipContainer::GetMultiLanguageStringMetadata(
    MetadataProperty prop) const {
    return std::make_shared<MultiLanguageString>(
        ReadMetadata(prop, MetadataReader::MultiLanguageString)
            .TryGet<::MultiLanguageString>(::MultiLanguageString()));
}

Platform::Clr::DateTime ZipContainer::GetDateMetadata(MetadataProperty prop) const {
    const WexoUtils::Time time =
        ReadMetadata(prop, MetadataReader::Date).TryGet<WexoUtils::Time>(WexoUtils::Time());
    SYSTEMTIME st = time.ToSystemTime(WexoUtils::TimeZone::UTC);
    // A stored date can lie past the last year a managed date holds (9999-12-31 with a zone
    // west of UTC); it reads as an absent one instead of failing the call.
    if (st.wYear > 9999) st = WexoUtils::Time().ToSystemTime(WexoUtils::TimeZone::UTC);
    // Milliseconds are not passed on, so 23:59:59.999 becomes 23:59:59 and is not rounded up.
    return Platform::Clr::DateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                                   Platform::Clr::DateTimeKind::Utc);
}

std::vector<WexoUtils::Guid> ZipContainer::GetGUIDListMetadata(MetadataProperty prop) const {
    return ReadMetadata(prop, MetadataReader::GUIDList)
        .TryGet<std::vector<WexoUtils::Guid>>(std::vector<WexoUtils::Guid>());
}

void ZipContainer::SetMultiLanguageStringMetadata(MetadataProperty prop,
                                                  const MultiLanguageString& strMultString) {
    // This comes before the value is looked at, so a disposed value throws only for Title and
    // Keywords.
    if (prop != MetadataProperty::Title && prop != MetadataProperty::Keywords) return;
    const ::MultiLanguageString* value = strMultString.GetMultLangStr();
    if (!value) {
        throw Platform::Clr::InvalidOperationException(
            u"The multi-language string has been disposed.");
    }
    Native().SetMetadata(*GetMetadataPropertyRow(prop).descriptor, *value);
}

Platform::Clr::StreamRef ZipContainer::GetThumbnail(int preferredWidth, int preferredHeight) {
    const auto [path, info] =
        Native().FindBestMatchImage(kRootFileKindThumbnail, preferredWidth, preferredHeight, -1);
    // No image matched. A match whose part is missing passes this test and ends as null at the
    // opening instead.
    if (path.IsEmpty()) return nullptr;
    return ToManagedStream(Native().OpenFile(path.GetString(), false));
}

std::vector<std::u16string> ZipContainer::GetFileNames(const std::u16string& filterRegEx) const {
    return ToManagedList(Native().GetFileNames(FromManaged(filterRegEx).GetString()));
}

Platform::Clr::StreamRef ZipContainer::OpenFileStream(const std::u16string& locationInZip) {
    return ToManagedStream(Native().OpenFile(FromManaged(locationInZip).GetString(), false));
}

bool ZipContainer::IsVersionOlderThan(const std::u16string& version) const {
    using WexoUtils::Version;
    const Metadata::Property::Def* def =
        DescriptorReadBy(MetadataProperty::ContentVersion, MetadataReader::String);
    // Components compare as numbers, not text: 1.10 is not older than 1.9, because 10 is above 9.
    return Version::FromString(Native().GetStringMetadata(*def)) <
           Version::FromString(FromManaged(version));
}

bool ZipContainer::ExtractFile(const std::u16string& locationInZip,
                               const std::u16string& locationOnDisk) {
    return Native().ExtractFile(FromManaged(locationInZip).GetString(),
                                FromManaged(locationOnDisk).GetString());
}

// Tests the pointer itself, so the shared empty container is never closed from here.
bool ZipContainer::Close() { return m_pZipContainer && m_pZipContainer->Close(); }

void ZipContainer::Dispose() { Dispose(true); }

// Resetting a null pointer has no effect, so the destructor may run after an explicit Dispose.
void ZipContainer::Dispose(bool /*disposing*/) { m_pZipContainer.reset(); }

::ZipContainer& ZipContainer::Native() const {
    if (m_pZipContainer) return *m_pZipContainer;
    // Every operation of an empty handle answers empty and changes nothing that is read back.
    static ::ZipContainer empty;
    return empty;
}

}  // namespace WexoInterop
