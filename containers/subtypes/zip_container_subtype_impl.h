// The engine of a subtype package: a zip container engine that reads the subtype's main XML
// part into its description when it opens, and writes the description and the subtype's default
// metadata back when a writable package commits.
#pragma once

#include <memory>
#include <optional>

#include "containers/package/zip_container_impl.h"
#include "containers/subtypes/subtype_class.h"
#include "platform/export.h"

class WEXO_EXPORT ZipContainerSubtypeImpl : public ZipContainerImpl {
public:
    using ZipContainerImpl::ZipContainerImpl;

    // An engine without a valid class neither opens nor commits.
    bool OpenContainer(bool detectLayout, bool legacy) override;
    bool CreateContainer(const wchar_t* mimeType, bool newLayout, bool legacy) override;
    bool CommitContainer() override;
    // Needs a class and a description to copy; the copy is created with this MIME type.
    WexoUtils::comlike_ptr<ZipContainerImpl> CreateCopy(
        const ZipFile& zipFile, WString baseUrl, const Wexo::PathResolver& resolver) override;
    ~ZipContainerSubtypeImpl() override;

    void SetSubtypeClass(SubtypeClass subtypeClass);
    const std::optional<SubtypeClass>& GetSubtypeClass() const { return subtypeClass_; }
    // Null until the main part was read or a description given.
    SubtypeInfo* GetSubtypeInfo() const { return info_.get(); }
    // Replaces the description, so that a package created new commits a main part.
    void SetSubtypeInfo(std::unique_ptr<SubtypeInfo> info) { info_ = std::move(info); }

    // A part below "content/" parsed, its first element handed to the callback.
    bool ReadPart(const SubtypeInfo::PartRecord& record, SubtypeInfo::ReadCallback callback);
    // A part below "content/" written from a new root of that name that the callback fills;
    // listed as a root file when the record has one.
    bool WritePart(const SubtypeInfo::PartRecord& record, const XmlNS::QName& rootName,
                   SubtypeInfo::WriteCallback callback);

private:
    bool HasValidClass() const { return subtypeClass_ && subtypeClass_->IsValid(); }
    SubtypeInfo::PartRecord MainPartRecord() const;
    void MergeDefaultMetadata();

    std::optional<SubtypeClass> subtypeClass_;
    std::unique_ptr<SubtypeInfo> info_;
};
