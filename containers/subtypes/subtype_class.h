// What a container subtype is made of: the class that names its MIME types, main XML part and
// default metadata, and the typed description that a package of it reads from and writes to
// that main part.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "containers/package/zip_container_impl.h"
#include "foundation/core/delegate.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "xml/metadata/container.h"
#include "xml/tree/node.h"

class SubtypeInfo;

struct WEXO_EXPORT SubtypeClass {
    using WString = WexoPlatform::WexoStringT<wchar_t>;
    // Builds the description from the metadata and the main part's root; null for an unknown
    // kind.
    using Factory =
        std::function<std::unique_ptr<SubtypeInfo>(const Metadata::Container&, const XmlNS::Node&)>;

    SubtypeClass() = default;
    SubtypeClass(const SubtypeClass&) = default;
    SubtypeClass& operator=(const SubtypeClass&) = default;
    // The source is left with no MIME types and empty texts.
    SubtypeClass(SubtypeClass&& other) noexcept;
    SubtypeClass& operator=(SubtypeClass&& other) noexcept;

    // A root element, a non-empty first MIME type, a main part, a content type and a factory.
    bool IsValid() const;
    // A non-empty text with both its namespace and its element.
    bool HasDefaultMetadata() const;

    std::vector<WString> mimeTypes;
    WString mainPart;
    // UTF-8 RDF/XML in constant data; begin == end means none.
    const char* defaultMetadataBegin = nullptr;
    const char* defaultMetadataEnd = nullptr;
    const XmlNS::Namespace* defaultMetadataNamespace = nullptr;
    const XmlNS::QName* defaultMetadataElement = nullptr;
    const XmlNS::QName* rootElement = nullptr;
    WString contentType;
    Factory factory;
};

// The typed description of a subtype package's main part.
class WEXO_EXPORT SubtypeInfo {
public:
    using PartRecord = ZipContainerImpl::PartRecord;
    // Given the root element of a part that was read.
    using ReadCallback = WexoUtils::Delegate<bool(const XmlNS::Node&)>;
    // Fills the new root element of a part about to be written.
    using WriteCallback = WexoUtils::Delegate<bool(XmlNS::Node&)>;
    // Reads a further part below "content/": the callback's answer, false when the part is
    // missing or malformed.
    using PartReader = WexoUtils::Delegate<bool(const PartRecord&, ReadCallback)>;
    // Writes a further part below "content/" with a root of the given name.
    using PartWriter =
        WexoUtils::Delegate<bool(const PartRecord&, const XmlNS::QName&, WriteCallback)>;

    SubtypeInfo() = default;
    SubtypeInfo(const SubtypeInfo&) = default;
    SubtypeInfo& operator=(const SubtypeInfo&) = default;
    virtual ~SubtypeInfo();

    // Fills the main part's new root and writes into the metadata what the subtype keeps there.
    virtual bool WriteXml(Metadata::Container& metadata, XmlNS::Node& root, PartWriter writer) = 0;
    virtual bool ReadXml(const Metadata::Container& metadata, const XmlNS::Node& root,
                         PartReader reader) = 0;
    virtual std::unique_ptr<SubtypeInfo> Clone() const = 0;
};
