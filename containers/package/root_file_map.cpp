/*
 * Loads root file records from a container description and writes them back, holding them in a map
 * keyed by full path. Read walks from the document's root element to the rootfiles element and
 * turns each rootfile child into a record. Write copies the map into a vector, sorts it and builds
 * a new namespaced document. Values that are unset in a record are left out of the XML, so that
 * reading it again gives the record's defaults.
 */
#include "containers/package/root_file_map.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/strings/string_utils.h"
#include "platform/win/utf8.h"
#include "xml/metadata/namespaces.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

using Metadata::Namespaces::ContainerDescription;
using Metadata::Namespaces::OpenDocumentContainer;

const XmlNS::QName kContainer{&OpenDocumentContainer, "container"};
const XmlNS::QName kVersion{nullptr, "version"};
const XmlNS::QName kRootFiles{&OpenDocumentContainer, "rootfiles"};
const XmlNS::QName kRootFile{&OpenDocumentContainer, "rootfile"};
const XmlNS::QName kFullPath{&OpenDocumentContainer, "full-path"};
const XmlNS::QName kMediaType{&OpenDocumentContainer, "media-type"};
const XmlNS::QName kFileKind{&ContainerDescription, "file-kind"};
const XmlNS::QName kCaption{&ContainerDescription, "caption"};
const XmlNS::QName kIndex{&ContainerDescription, "index"};
const XmlNS::QName kImageWidth{&ContainerDescription, "image-width"};
const XmlNS::QName kImageHeight{&ContainerDescription, "image-height"};

ZipContainerRootFileMap::WString FromUtf8(const char* text) {
    return ZipContainerRootFileMap::WString(Platform::Win32::Utf8ToWide(text).c_str());
}

std::string ToUtf8(const ZipContainerRootFileMap::WString& text) {
    return Platform::Win32::WideToUtf8(text.GetString());
}

// An absent attribute keeps the field; text that is no number reads 0, as atoi does.
void ReadNumber(const XmlNS::Node& node, const XmlNS::QName& name, int32_t& field) {
    // The -1 defaults of index, width and height therefore survive when the attribute is missing.
    if (const char* value = node.GetAttribute(name)) {
        field = WexoUtils::String::IntFromString(FromUtf8(value));
    }
}

// Only a caption that says more than an empty default text is written.
bool HasCaption(const MultiLanguageString& caption) {
    const auto& map = caption.GetMap();
    // No entries gives false and two or more give true. A single entry counts if its language or
    // its text is filled, so an empty language with "Cover" is written and an empty language with
    // an empty text is not.
    if (map.size() != 1) return map.size() > 1;
    return !map.begin()->first.IsEmpty() || !map.begin()->second.IsEmpty();
}

}  // namespace

bool ZipContainerRootFileMap::Read(const Wexo::XmlFile& file) {
    // Cleared before the early returns, so a document without a root or a rootfiles element leaves
    // the map empty instead of keeping old records.
    map_.clear();
    const TiXmlElement* rootElement = file.document.FirstChildElement();
    if (rootElement == nullptr) return true;
    std::unique_ptr<XmlNS::Node> root = XmlNS::Node::FromTiXmlElement(rootElement, nullptr);
    if (!root) return true;
    const XmlNS::Node* rootFiles = root->FindElement(kRootFiles, true);
    if (rootFiles == nullptr) return true;
    for (const XmlNS::Node* child : rootFiles->children) {
        if (!child->HasName(kRootFile)) continue;
        ZipContainerRootFileInfo info;
        const char* fullPath = child->GetAttribute(kFullPath);
        // A rootfile without a full path is kept under the empty key, so just the first of several
        // such elements survives.
        WString key = fullPath ? FromUtf8(fullPath) : WString();
        if (const char* value = child->GetAttribute(kMediaType)) info.mediaType = FromUtf8(value);
        if (const char* value = child->GetAttribute(kFileKind)) info.fileKind = FromUtf8(value);
        if (const char* value = child->GetAttribute(kCaption)) info.caption.Parse(FromUtf8(value));
        ReadNumber(*child, kIndex, info.index);
        ReadNumber(*child, kImageWidth, info.imageWidth);
        ReadNumber(*child, kImageHeight, info.imageHeight);
        map_.emplace(std::move(key), std::move(info));
    }
    return true;
}

std::unique_ptr<Wexo::XmlFile> ZipContainerRootFileMap::Write() const {
    auto root = new XmlNS::Node(nullptr, kContainer);
    auto document = std::make_unique<XmlNS::Document>(root);
    root->SetAttribute(kVersion, "1.0");
    // Declared on the root up front, because the file-kind, index, caption and image size
    // attributes of the children belong to this namespace.
    root->FindOrDeclareNamespace(ContainerDescription);
    XmlNS::Node* rootFiles = root->AddChild(kRootFiles);

    // The map is ordered by path, so the entries are copied out to be sorted by kind and index.
    std::vector<RootFileEntry> sorted(map_.begin(), map_.end());
    std::sort(sorted.begin(), sorted.end(), CompareRootFiles);
    for (const auto& [path, info] : sorted) {
        XmlNS::Node* rootFile = rootFiles->AddChild(kRootFile);
        rootFile->SetAttribute(kFullPath, ToUtf8(path).c_str());
        rootFile->SetAttribute(kMediaType, ToUtf8(info.mediaType).c_str());
        rootFile->SetAttribute(kFileKind, ToUtf8(info.fileKind).c_str());
        // Index 0 is a real value and is written; the default -1 is left out.
        if (info.index >= 0) rootFile->SetAttribute(kIndex, std::to_string(info.index).c_str());
        if (HasCaption(info.caption)) {
            rootFile->SetAttribute(kCaption, ToUtf8(info.caption.ToString()).c_str());
        }
        // The two sizes are written together or not at all: 640 by 0 writes neither.
        if (info.imageWidth >= 1 && info.imageHeight >= 1) {
            rootFile->SetAttribute(kImageWidth, std::to_string(info.imageWidth).c_str());
            rootFile->SetAttribute(kImageHeight, std::to_string(info.imageHeight).c_str());
        }
    }
    return XmlNS::Document::ToXmlFile(document);
}

void ZipContainerRootFileMap::Set(const wchar_t* fullPath, const ZipContainerRootFileInfo& info) {
    map_[WString(fullPath)] = info;
}
