/*
 * Keeps a package's main part and its typed description in step. On opening, the base container is
 * read first, then the class's factory builds the description from the metadata and the main
 * part's root, and the description reads itself from there. On commit the path runs backwards: the
 * description fills a new root, default metadata is merged in, and the base commit comes last.
 * Main and further parts share ReadPart and WritePart, which put the content folder before the
 * name.
 */
#include "containers/subtypes/zip_container_subtype_impl.h"

#include <string>

#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

constexpr const wchar_t* kContentFolder = L"content/";

// LF for CR LF and for a lone CR, as a file read from a stream gets them.
std::string WithLineFeeds(const char* begin, const char* end) {
    // Two characters become one at most, so the input length is enough to reserve. For example, a
    // CR LF b CR c becomes a LF b LF c.
    std::string text;
    text.reserve(static_cast<size_t>(end - begin));
    for (const char* p = begin; p != end; ++p) {
        if (*p == '\r') {
            text += '\n';
            // The test against end comes first, so a CR as the last character doesn't lead to a
            // read past the range.
            if (p + 1 != end && p[1] == '\n') ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

// The root when it has the name, else the first hit below each direct child in turn.
XmlNS::Node* FindDefaultElement(XmlNS::Node& root, const XmlNS::QName& name) {
    if (root.HasName(name)) return &root;
    for (XmlNS::Node* child : root.children) {
        if (XmlNS::Node* found = child->FindElement(name, true)) return found;
    }
    return nullptr;
}

}  // namespace

ZipContainerSubtypeImpl::~ZipContainerSubtypeImpl() {
    info_.reset();
    subtypeClass_.reset();
}

void ZipContainerSubtypeImpl::SetSubtypeClass(SubtypeClass subtypeClass) {
    subtypeClass_ = std::move(subtypeClass);
}

// Needs the class to be set; both callers make sure of that through HasValidClass. The name is
// still without its folder.
SubtypeInfo::PartRecord ZipContainerSubtypeImpl::MainPartRecord() const {
    return SubtypeInfo::PartRecord(
        WString(subtypeClass_->mainPart),
        RootFileInfo(kRootFileKindMain, subtypeClass_->contentType.GetString(), nullptr));
}

bool ZipContainerSubtypeImpl::OpenContainer(bool detectLayout, bool legacy) {
    if (!HasValidClass()) return false;
    if (!ZipContainerImpl::OpenContainer(detectLayout, legacy)) return false;
    // The factory alone decides whether the root describes a known kind; its name is not checked.
    auto read = [this](const XmlNS::Node& root) {
        // The description is stored before it reads itself, and a null from the factory or a false
        // from ReadXml makes the whole opening fail.
        info_ = subtypeClass_->factory(metadata_, root);
        if (!info_) return false;
        return info_->ReadXml(
            metadata_, root,
            SubtypeInfo::PartReader::FromMethod<&ZipContainerSubtypeImpl::ReadPart>(this));
    };
    return ReadPart(MainPartRecord(), SubtypeInfo::ReadCallback::FromCallable(read));
}

// Unlike OpenContainer, this asks for no class, and CreateCopy relies on that by calling it before
// SetSubtypeClass.
bool ZipContainerSubtypeImpl::CreateContainer(const wchar_t* mimeType, bool newLayout,
                                              bool legacy) {
    return ZipContainerImpl::CreateContainer(mimeType, newLayout, legacy);
}

bool ZipContainerSubtypeImpl::ReadPart(const SubtypeInfo::PartRecord& record,
                                       SubtypeInfo::ReadCallback callback) {
    const WString name = WString(kContentFolder) + record.name;
    // The tree lives only until this method returns, so a callback must copy what it wants to keep
    // from the nodes.
    const std::unique_ptr<XmlNS::Node> root = ReadXmlPartRoot(name.GetString());
    return root && callback(*root);
}

bool ZipContainerSubtypeImpl::WritePart(const SubtypeInfo::PartRecord& record,
                                        const XmlNS::QName& rootName,
                                        SubtypeInfo::WriteCallback callback) {
    const auto document = std::make_unique<XmlNS::Document>(new XmlNS::Node(nullptr, rootName));
    // The part is written only after the callback has filled the root. Further parts that a
    // description writes from within WriteXml are therefore written before the main part.
    if (!callback(*document->root)) return false;
    const std::unique_ptr<Wexo::XmlFile> xml = XmlNS::Document::ToXmlFile(document);
    const WString name = WString(kContentFolder) + record.name;
    return WriteXmlPart(name.GetString(), xml.get(), record.info ? &*record.info : nullptr);
}

// Call only when HasDefaultMetadata holds, since the pointers are used unchecked. Text that can't
// be parsed, or a missing element or description node, leaves the metadata as it was and doesn't
// fail the commit.
void ZipContainerSubtypeImpl::MergeDefaultMetadata() {
    const SubtypeClass& subtype = *subtypeClass_;
    const std::string text =
        WithLineFeeds(subtype.defaultMetadataBegin, subtype.defaultMetadataEnd);
    const Wexo::XmlFile file(text.c_str());
    if (file.document.Error()) return;
    const std::unique_ptr<XmlNS::Document> document =
        XmlNS::Document::FromTiXmlDocument(file.document);
    if (!document || document->root == nullptr) return;
    const XmlNS::Node* found = FindDefaultElement(*document->root, *subtype.defaultMetadataElement);
    XmlNS::Node* description = metadata_.FindDescription();
    if (found == nullptr || description == nullptr) return;
    // Clearing the namespace first keeps repeated commits from piling up copies of the default
    // element. The element is cloned because its document is destroyed on return.
    metadata_.RemoveNamespace(XmlNS::NamespaceDecl(*subtype.defaultMetadataNamespace));
    found->Clone(description, description);
    metadata_.MarkModified();
}

bool ZipContainerSubtypeImpl::CommitContainer() {
    if (!HasValidClass()) return false;
    // Without a description, or in a read-only package, the main part and metadata are left alone
    // and only the base commit runs.
    if (info_ && zipFile_ && zipFile_.GetMode() != ZipFile::OpenMode::ReadOnly) {
        auto write = [this](XmlNS::Node& root) {
            return info_->WriteXml(
                metadata_, root,
                SubtypeInfo::PartWriter::FromMethod<&ZipContainerSubtypeImpl::WritePart>(this));
        };
        if (!WritePart(MainPartRecord(), *subtypeClass_->rootElement,
                       SubtypeInfo::WriteCallback::FromCallable(write))) {
            return false;
        }
        // This follows WriteXml, so the default replaces what the metadata then holds in its
        // namespace.
        if (subtypeClass_->HasDefaultMetadata()) MergeDefaultMetadata();
    }
    return ZipContainerImpl::CommitContainer();
}

WexoUtils::comlike_ptr<ZipContainerImpl> ZipContainerSubtypeImpl::CreateCopy(
    const ZipFile& zipFile, WString baseUrl, const Wexo::PathResolver& resolver) {
    auto copy =
        WexoUtils::comlike_take(new ZipContainerSubtypeImpl(zipFile, std::move(baseUrl), resolver));
    if (!copy->CreateContainer(mimeType_.GetString(), newLayout_, false)) return nullptr;
    if (!CopyPartsTo(*copy, {}, nullptr)) return nullptr;
    // A package without a description can't be copied and yields null.
    if (!subtypeClass_ || !info_) return nullptr;
    copy->SetSubtypeClass(*subtypeClass_);
    std::unique_ptr<SubtypeInfo> clone = info_->Clone();
    if (!clone) return nullptr;
    // Having a description of its own, the copy writes its main part anew from the clone when it
    // is committed, over the one brought by CopyPartsTo.
    copy->SetSubtypeInfo(std::move(clone));
    return copy;
}
