/*
 * Runs a document container on top of a zip file: it loads the system parts into memory, serves
 * parts by name and writes the system parts back on commit. Reading a part goes through
 * ResolvePartLink, which consults the link table before the zip entries and may open other
 * containers, each with an engine of its own. Writing goes through OpenPartForWriting, which keeps
 * the link and root file tables in step with the entries. A container is first opened or created,
 * then used, then committed; destroying the engine discards whatever was not committed. Nested
 * links share a per-thread stack of paths that stops cycles.
 */
#include "containers/package/zip_container_impl.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "containers/package/container_layout.h"
#include "foundation/core/time.h"
#include "foundation/io/path.h"
#include "foundation/io/url.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/mem_stream.h"
#include "platform/win/file_share.h"
#include "platform/win/file_system.h"
#include "platform/win/last_error.h"
#include "platform/win/utf8.h"
#include "xml/metadata/legacy_conversion.h"
#include "xml/metadata/schema.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

using WString = ZipContainerImpl::WString;

// Container files whose links are being resolved on this thread, innermost last.
thread_local std::vector<std::wstring> resolving;

// Keeps one path on the stack for as long as the object lives. The destructor pops the last
// element, so scopes must end in reverse order, and a copy would pop a second time.
struct ResolvingScope {
    explicit ResolvingScope(std::wstring path) { resolving.push_back(std::move(path)); }
    ~ResolvingScope() { resolving.pop_back(); }
    ResolvingScope(const ResolvingScope&) = delete;
    ResolvingScope& operator=(const ResolvingScope&) = delete;
};

// Paths are compared as exact text, so two spellings of one file count as different files; the
// depth limit still ends such a chain.
bool IsResolving(const std::wstring& path) {
    return resolving.size() >= ZipContainerImpl::kMaxLinkDepth ||
           std::find(resolving.begin(), resolving.end(), path) != resolving.end();
}

// An existing regular file at an absolute path. A link may name any path: a device or a pipe
// would make the read endless (/dev/zero) or block it for good (a FIFO without a writer), and a
// relative one ("C:/x" from a drive letter, "file:x") would depend on the working folder.
bool IsExistingFile(const WString& path) {
    Platform::Win32::EntryStatus status;
    const std::string native = Platform::Win32::WideToUtf8(path.GetString());
    return native.starts_with('/') && Platform::Win32::StatusOf(native.c_str(), true, status) &&
           status.kind == Platform::Win32::EntryKind::File;
}

// The scheme by RFC 3986 syntax alone, lower-cased: a reference whose path holds %NAME% (no
// valid escape) still names its scheme, which a full URL parse would refuse.
WString SchemeOf(const WString& reference) {
    const int32_t colon = reference.Find(L':');
    // Refuses a missing colon (-1) as well as a leading one (0). "C:/x" yields "c", while
    // "img/a:b" yields nothing because the slash is no scheme character.
    if (colon <= 0 || !std::iswalpha(reference[0]) || reference[0] > 0x7F) return WString();
    for (int32_t i = 1; i < colon; ++i) {
        const wchar_t c = reference[i];
        const bool ascii = c < 0x80 && (std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.');
        if (!ascii) return WString();
    }
    WString scheme = reference.Left(colon);
    scheme.MakeLower();
    return scheme;
}

// A part name that the default reference "self:///name" gives back unchanged: letters, digits,
// "-._~" in segments of which none is empty, "." or "..". Such a name needs no URL round trip.
bool IsPlainPartName(const wchar_t* name) {
    const wchar_t* segment = name;
    for (const wchar_t* c = name;; ++c) {
        if (*c == L'/' || *c == L'\0') {
            const size_t length = static_cast<size_t>(c - segment);
            // Comparing only length characters with ".." covers both forms: a segment of one
            // matches "." and a segment of two matches "..", while ".a" passes. Length 0 catches
            // an empty name, a leading or trailing slash and "a//b".
            if (length == 0 || (length <= 2 && std::wcsncmp(segment, L"..", length) == 0))
                return false;
            if (*c == L'\0') return true;
            segment = c + 1;
            continue;
        }
        const bool unreserved = (*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') ||
                                (*c >= L'0' && *c <= L'9') || *c == L'-' || *c == L'.' ||
                                *c == L'_' || *c == L'~';
        if (!unreserved) return false;
    }
}

bool SameKind(const WString& a, const wchar_t* b) {
    return a.GetLength() == static_cast<int32_t>(std::wcslen(b)) && a.CompareNoCase(b) == 0;
}

}  // namespace

ZipContainerImpl::ZipContainerImpl(const ZipFile& zipFile, WString baseUrl,
                                   const Wexo::PathResolver& resolver)
    : zipFile_(zipFile), baseUrl_(std::move(baseUrl)), resolver_(resolver) {
    // The zip file is given this object's address, so the object must stay where it is until the
    // destructor clears the hook.
    if (zipFile_) zipFile_.SetNewOutputHook(this, &ZipContainerImpl::WriteMimeTypeHook);
}

ZipContainerImpl::~ZipContainerImpl() {
    if (!zipFile_) return;
    // The zip file may outlive this engine (other handles) and must not call back into it.
    zipFile_.SetNewOutputHook(nullptr, nullptr);
    // Not committed: parts written since the open are dropped rather than committed without
    // the system parts that describe them. Other holders of the zip file keep it as it is.
    zipFile_.Discard();
}

// The pointer is the one registered in the constructor. The mime type is read at the time of the
// call, so the value current then is what gets written.
bool ZipContainerImpl::WriteMimeTypeHook(void* engine) {
    return WriteMimeTypePart(static_cast<ZipContainerImpl*>(engine)->zipFile_,
                             static_cast<ZipContainerImpl*>(engine)->mimeType_);
}

// Null stands for a part that is absent, too large or not well-formed; a caller that must tell the
// size case apart passes tooLarge. The name is resolved through the link table, so a system part
// other than the links part may itself be a link.
std::unique_ptr<Wexo::XmlFile> ZipContainerImpl::ReadSystemPart(const wchar_t* name,
                                                                bool* tooLarge) {
    std::vector<uint8_t> bytes;
    if (!ReadSystemPartBytes(ResolvePartLink(name, false), bytes, tooLarge)) return nullptr;
    std::unique_ptr<Wexo::XmlFile> file = Wexo::XmlFile::LoadFromStream(
        WexoUtils::MemStream::CreateOnBytes(bytes.data(), bytes.size()));
    if (!file || file->document.Error()) return nullptr;
    return file;
}

std::unique_ptr<XmlNS::Node> ZipContainerImpl::ReadXmlPartRoot(const wchar_t* name) {
    const std::unique_ptr<Wexo::XmlFile> file = ReadSystemPart(name);
    const TiXmlElement* element = file ? file->document.FirstChildElement() : nullptr;
    return element ? XmlNS::Node::FromTiXmlElement(element, nullptr) : nullptr;
}

// The order matters. The layout supplies the part names, the link table must be loaded before the
// parts that may be linked, and the mime type has to be known before SetDefaultMetadata copies it
// into the metadata.
bool ZipContainerImpl::OpenContainer(bool detectLayout, bool legacy) {
    legacy_ = legacy;
    newLayout_ = DetectNewLayout(zipFile_, detectLayout);
    const ContainerLayout& layout = ContainerLayout::Get(newLayout_);
    // A system part too large to read fails the open: taken as absent, it would be written
    // back empty at the next commit.
    bool tooLarge = false;
    // Called after each read, so that the last error is set before the open returns false.
    auto refuse = [&tooLarge]() {
        if (tooLarge) SetLastError(ERROR_FILE_TOO_LARGE);
        return tooLarge;
    };
    auto links = ReadSystemPart(layout.linksPart, &tooLarge);
    if (refuse()) return false;
    if (links) linkMap_.Read(*links);
    if (WexoUtils::Stream mime = ResolvePartLink(kMimeTypePart, false)) {
        mimeType_ = ReadMimeType(std::move(mime), &tooLarge);
        if (refuse()) return false;
    }
    auto metadata = ReadSystemPart(layout.metadataPart, &tooLarge);
    if (refuse()) return false;
    if (metadata) {
        metadata_.document = Metadata::Container::ReadXmpDocument(metadata->document);
        // In this mode the metadata is held in its converted form in memory, and CommitContainer
        // converts it back before writing.
        if (newLayout_ && legacy_) {
            metadata_ = ConvertFromLegacyMetadata(metadata_);
            SetDefaultMetadata();
        }
    } else {
        metadata_.document = Metadata::Container::CreateEmptyDocument();
        if (!newLayout_) SetDefaultMetadata();
    }
    // Converting and filling in defaults belong to opening and are no edit. Left set, the flag
    // would make IsModified true straight away and the next commit would rewrite the system parts.
    if (metadata_.document) metadata_.document->modified = false;
    if (layout.containerPart != nullptr) {
        auto description = ReadSystemPart(layout.containerPart, &tooLarge);
        if (refuse()) return false;
        if (description) rootFileMap_.Read(*description);
    }
    modified_ = false;
    return true;
}

// mimeType_ is set before SetDefaultMetadata, which puts it into the metadata. The mime type part
// is written at once, ahead of whatever is written through this object afterwards; the other
// system parts wait for CommitContainer.
bool ZipContainerImpl::CreateContainer(const wchar_t* mimeType, bool newLayout, bool legacy) {
    mimeType_ = mimeType != nullptr ? WString(mimeType) : WString();
    newLayout_ = newLayout;
    legacy_ = legacy;
    metadata_.document = Metadata::Container::CreateEmptyDocument();
    metadata_.document->modified = true;
    if (!newLayout_) SetDefaultMetadata();
    modified_ = true;
    return WriteMimeTypePart(zipFile_, mimeType_);
}

bool ZipContainerImpl::IsModified() const {
    // Three sources count: this object's own flag for links and root files, the metadata
    // document's flag, and the zip file's own state.
    return modified_ || (metadata_.document && metadata_.document->modified) ||
           zipFile_.IsModified();
}

bool ZipContainerImpl::IsNewLayout() const { return newLayout_; }

bool ZipContainerImpl::CommitContainer() {
    if (!zipFile_) return false;
    // An unchanged or read-only container writes no system parts, and the result is then just that
    // of Close.
    if (IsModified() && zipFile_.GetMode() != ZipFile::OpenMode::ReadOnly) {
        // Nothing in memory changes until the zip file has closed, so a failed commit can be
        // retried whole.
        const ContainerLayout& layout = ContainerLayout::Get(newLayout_);
        if (metadata_.document) {
            std::unique_ptr<Wexo::XmlFile> xml;
            if (newLayout_ && legacy_) {
                // The converted form goes into a local, so a retry after a failed write starts
                // again from the form held in metadata_.
                Metadata::Container converted = ConvertToLegacyMetadata(metadata_);
                xml = XmlNS::Document::ToXmlFile(converted.document);
            } else {
                xml = XmlNS::Document::ToXmlFile(metadata_.document);
            }
            if (!WriteXmlPart(layout.metadataPart, xml.get(), nullptr)) return false;
        }
        // The XML returned by Write is a temporary that lives until this call ends, so the raw
        // pointer must not be kept any longer.
        if (!WriteXmlPart(layout.linksPart, linkMap_.Write().get(), nullptr)) return false;
        if (layout.containerPart != nullptr &&
            !WriteXmlPart(layout.containerPart, rootFileMap_.Write().get(), nullptr)) {
            return false;
        }
    }
    if (!zipFile_.Close()) return false;
    // From here on there is no metadata document, and SetDefaultMetadata and SetReferenceDates
    // return without doing anything.
    metadata_ = Metadata::Container();
    return true;
}

WexoUtils::Stream ZipContainerImpl::OpenPartForWriting(const wchar_t* name, bool stored,
                                                       bool seekable, const RootFileInfo* info) {
    WexoUtils::Stream stream = zipFile_.CreateEntry(name, stored ? 0 : 3, seekable);
    if (!stream) return stream;
    // ResolvePartLink looks at links before entries, so a remaining link would hide the new part.
    // This comes after the entry was created, so a failed creation leaves both tables as they
    // were.
    linkMap_.Remove(name);
    if (info != nullptr) {
        rootFileMap_.Set(name, *info);
        modified_ = true;
    }
    return stream;
}

bool ZipContainerImpl::WriteXmlPart(const wchar_t* name, Wexo::XmlFile* xml,
                                    const RootFileInfo* info) {
    // Checked before the entry is created, so a null document does not replace an existing part.
    if (xml == nullptr) return false;
    WexoUtils::Stream stream = OpenPartForWriting(name, false, false, info);
    return stream && xml->SaveToStream(std::move(stream));
}

bool ZipContainerImpl::AddFilePart(const wchar_t* name, const wchar_t* path,
                                   const RootFileInfo* info) {
    // The disk file first: a missing one must not supersede an existing part with nothing.
    WexoUtils::Stream file =
        path != nullptr ? WexoUtils::FileStream::OpenForRead(path) : WexoUtils::Stream();
    if (!file) return false;
    WexoUtils::Stream part = OpenPartForWriting(name, false, false, info);
    if (!part) return false;
    constexpr uint64_t kBlock = 65536;
    for (;;) {
        uint64_t copied = 0;
        if (!file.CopyBytesTo(part, kBlock, &copied)) return false;
        // A short block marks the end. A file of 100000 bytes copies 65536 and then 34464; one of
        // exactly 65536 bytes needs a second round that copies 0.
        if (copied != kBlock) return true;
    }
}

std::unique_ptr<Wexo::XmlFile> ZipContainerImpl::ReadXmlPart(const wchar_t* name) {
    return ReadSystemPart(name);
}

// A null kind selects only the root files without a kind, whereas in GetRootFilesOfKind null
// selects every kind. Equal indices collapse into one, and -1 appears for records without an
// index.
std::set<int> ZipContainerImpl::GetRootFileIndices(const wchar_t* fileKind) const {
    std::set<int> indices;
    for (const auto& [path, info] : rootFileMap_.GetMap()) {
        if (fileKind == nullptr ? info.fileKind.IsEmpty() : SameKind(info.fileKind, fileKind)) {
            indices.insert(info.index);
        }
    }
    return indices;
}

std::vector<ZipContainerImpl::RootFile> ZipContainerImpl::GetRootFilesOfKind(
    const wchar_t* fileKind, int index) const {
    std::vector<RootFile> found;
    for (const auto& entry : rootFileMap_.GetMap()) {
        if (fileKind != nullptr && !SameKind(entry.second.fileKind, fileKind)) continue;
        // A negative index means no filter, so records whose own index is -1 cannot be asked for
        // separately.
        if (index >= 0 && entry.second.index != index) continue;
        found.push_back(entry);
    }
    return found;
}

const ZipContainerImpl::LinkMap& ZipContainerImpl::GetLinkMap() const { return linkMap_; }
// Changes made through this reference do not set modified_; SetLink and RemoveLink do.
ZipContainerImpl::LinkMap& ZipContainerImpl::GetLinkMap() { return linkMap_; }
const Metadata::Container& ZipContainerImpl::GetMetadataContainer() const { return metadata_; }
Metadata::Container& ZipContainerImpl::GetMetadataContainer() { return metadata_; }
const ZipFile& ZipContainerImpl::GetZipFile() const { return zipFile_; }
ZipFile& ZipContainerImpl::GetZipFile() { return zipFile_; }
WString ZipContainerImpl::GetMimeType() const { return mimeType_; }

void ZipContainerImpl::SetRootFile(const wchar_t* fullPath, const RootFileInfo* info) {
    if (info == nullptr) return;
    rootFileMap_.Set(fullPath, *info);
    modified_ = true;
}

void ZipContainerImpl::RemoveRootFile(const wchar_t* fullPath) {
    rootFileMap_.GetMap().erase(WString(fullPath));
    // Set even when the path was not in the map, unlike RemoveLink, which sets it only after a
    // real removal.
    modified_ = true;
}

std::vector<ZipContainerImpl::RootFile> ZipContainerImpl::GetRootFiles() const {
    return {rootFileMap_.GetMap().begin(), rootFileMap_.GetMap().end()};
}

// Acts on the zip entry alone; a link with the same name stays until RemoveLink.
bool ZipContainerImpl::DeletePart(const wchar_t* name) { return zipFile_.RemoveFile(name); }

bool ZipContainerImpl::DeleteFolder(const wchar_t* name) {
    if (name == nullptr || !zipFile_) return false;
    const size_t length = std::wcslen(name);
    // "img/" is accepted, "img" is not. The length is tested first because an empty name has no
    // last character to look at.
    if (length == 0 || name[length - 1] != L'/') return false;
    return zipFile_.RemoveFolder(name);
}

bool ZipContainerImpl::DeleteMatching(const wchar_t* pattern) {
    return zipFile_ && zipFile_.RemoveMatching(pattern) > 0;
}

bool ZipContainerImpl::PartExists(const wchar_t* name) const {
    // A link counts without being followed, so true does not promise that the part can be opened.
    return zipFile_.Exists(name) || linkMap_.Contains(name);
}

bool ZipContainerImpl::CopyPartsTo(ZipContainerImpl& target, const std::vector<WString>& excluded,
                                   std::vector<WString>* copied) {
    // The system parts of this container's layout are left behind, because the target writes its
    // own from its tables. Links and root files travel as table contents instead, once the entries
    // have been copied.
    std::vector<WString> names = excluded;
    for (WString& name : ContainerLayout::Get(newLayout_).SystemParts()) {
        names.push_back(std::move(name));
    }
    if (!zipFile_.CopyEntriesTo(target.GetZipFile(), names, copied)) return false;
    CopyLinksTo(target);
    CopyRootFilesTo(target);
    return true;
}

// An empty optional means that this alternative does not apply and the caller goes on to the next
// one. A returned stream ends the search, even if the stream itself is empty.
std::optional<WexoUtils::Stream> ZipContainerImpl::OpenFileAlternative(WString alternative,
                                                                       bool seekable) {
    // The query names a part inside the linked file. From "?/img\a.png" the steps below make
    // "img/a.png"; a link without a query means the whole file.
    WString query = WexoUtils::Url::GetQuery(alternative.GetString());
    query.Replace(L'\\', L'/');
    if (query.StartsWith(L"#") || query.StartsWith(L"?")) query = query.Mid(1);
    if (query.StartsWith(L"/")) query = query.Mid(1);

    auto localPath = [this](WString text) {
        // Environment variables come first, so a placeholder inside a variable's value is replaced
        // as well.
        text = SystemIO::Path::ExpandEnvironmentStrings(text.GetString());
        return Wexo::ReplacePlaceholdersNoCase(resolver_, std::move(text));
    };
    if (query.IsEmpty()) {
        WString path = WexoUtils::Url::ToPath(alternative.GetString());
        if (path.IsEmpty()) return std::nullopt;
        path = localPath(std::move(path));
        if (!IsExistingFile(path)) return std::nullopt;
        return WexoUtils::FileStream::OpenForRead(path.GetString());
    }

    const int32_t cut = alternative.FindOneOf(L"?#");
    // Expansion works on the URL text here, and the backslashes it may bring in are turned before
    // the text is read as a URL.
    WString file = localPath(alternative.Left(cut));
    file.Replace(L'\\', L'/');
    const WString path = WexoUtils::Url::ToPath(file.GetString());
    if (!IsExistingFile(path)) return std::nullopt;
    // A container that links back to one being resolved, or nesting beyond the limit, ends
    // here instead of recursing without end.
    const std::wstring key(path.GetString());
    if (IsResolving(key)) return std::nullopt;
    // Must be in place before OpenContainer, which already reads system parts through
    // ResolvePartLink and so may follow links itself.
    ResolvingScope scope(key);
    ZipFile other = ZipFile::Open(path.GetString(), ZipFile::OpenMode::ReadOnly);
    if (!other) return std::nullopt;
    WexoUtils::comlike_ptr<ZipContainerImpl> engine = WexoUtils::comlike_take(
        new ZipContainerImpl(other, WexoUtils::Url::FromPath(path.GetString()), resolver_));
    // The engine holds its own ZipFile made from this one, so the local handle is no longer
    // needed.
    other.Release();
    if (!engine->OpenContainer(false, false)) return std::nullopt;
    // The container that opened decides, also when it has no such part.
    return engine->ResolvePartLink(query.GetString(), seekable);
}

WexoUtils::Stream ZipContainerImpl::ResolvePartLink(const wchar_t* name, bool seekable) {
    if (name == nullptr) return {};
    const WString partName(name);
    // The links part is read directly from the zip file, since the link table is itself loaded
    // from it.
    if (partName == ContainerLayout::Get(newLayout_).linksPart) {
        return zipFile_.OpenEntry(name, seekable);
    }
    WString reference = linkMap_.Get(name);
    // Contains separates a name without a link from a link whose reference is empty. The latter
    // has no alternatives to try and ends with an empty stream.
    if (reference.IsEmpty() && !linkMap_.Contains(name)) {
        if (IsPlainPartName(name)) return zipFile_.OpenEntry(name, seekable);
        reference = L"self:///";
        reference += partName;
    }
    // The container's own file counts as being resolved while its links are followed into
    // other files.
    std::optional<ResolvingScope> self;
    auto enterSelf = [this, &self]() {
        // Only the outermost container enters itself: when the stack is not empty,
        // OpenFileAlternative has already pushed the path of the file being resolved. The optional
        // keeps the path on the stack until this method returns.
        if (self || !resolving.empty()) return;
        const WString ownPath = WexoUtils::Url::ToPath(baseUrl_.GetString());
        if (!ownPath.IsEmpty()) self.emplace(std::wstring(ownPath.GetString()));
    };

    int32_t position = 0;
    for (;;) {
        WString alternative = reference.Tokenize(L";", position);
        if (position < 0) break;
        if (alternative.IsEmpty()) continue;
        WString scheme = SchemeOf(alternative);
        // A reference without a scheme is taken relative to the container's URL. If there is no
        // base URL it keeps no scheme, and neither branch below accepts it.
        if (scheme.IsEmpty() && !baseUrl_.IsEmpty()) {
            alternative = WexoUtils::Url::Combine(baseUrl_.GetString(), alternative.GetString());
            scheme = SchemeOf(alternative);
        }
        if (scheme == L"self") {
            const WString escaped = WexoUtils::Url::Escape(alternative.GetString());
            WString path = WexoUtils::Url::GetHostName(escaped.GetString());
            WString tail = WexoUtils::Url::GetPath(escaped.GetString());
            const int32_t cut = tail.FindOneOf(L"?#");
            if (cut >= 0) tail = tail.Left(cut);
            path += tail;
            path.Replace(L'\\', L'/');
            if (path.StartsWith(L"/")) path = path.Mid(1);
            // This ends the search even when no such entry exists, so alternatives after a self
            // reference with a path are not tried.
            if (!path.IsEmpty()) return zipFile_.OpenEntry(path.GetString(), seekable);
        } else if (scheme == L"file") {
            enterSelf();
            if (auto stream = OpenFileAlternative(alternative, seekable)) return *stream;
        }
    }
    return {};
}

std::vector<WString> ZipContainerImpl::GetPartNames(const wchar_t* pattern) const {
    std::vector<WString> names = zipFile_.GetEntryNames(pattern);
    // A name that is both an entry and a link is listed twice. List returns its own copies, so the
    // names can be moved out of them.
    for (auto& link : linkMap_.List(pattern)) names.push_back(std::move(link.first));
    return names;
}

std::vector<ZipFile::EntryInfo> ZipContainerImpl::GetPartInfos(const wchar_t* pattern) const {
    std::vector<ZipFile::EntryInfo> infos = zipFile_.GetEntryInfos(pattern);
    // Fixed before the loop appends, so only real entries are searched and not the copies added
    // for links. A link is listed when its reference is exactly the name of an entry that also
    // matches the pattern.
    const size_t entries = infos.size();
    for (const auto& [part, reference] : linkMap_.List(pattern)) {
        for (size_t i = 0; i < entries; ++i) {
            if (infos[i].name == reference) {
                // Copied before push_back, which may reallocate the vector and invalidate
                // references into it.
                ZipFile::EntryInfo copy = infos[i];
                copy.name = part;
                infos.push_back(std::move(copy));
                break;
            }
        }
    }
    return infos;
}

// Changes this object's flag only; IsModified stays true while the metadata or the zip file
// reports changes.
void ZipContainerImpl::SetModified(bool modified) { modified_ = modified; }
void* ZipContainerImpl::GetNullHandle() const { return nullptr; }
WString ZipContainerImpl::GetEmptyText() const { return WString(); }

void ZipContainerImpl::SetLink(const wchar_t* name, const wchar_t* reference) {
    linkMap_.Set(name, reference);
    modified_ = true;
}

bool ZipContainerImpl::RemoveLink(const wchar_t* name) {
    const bool removed = linkMap_.Remove(name);
    if (removed) modified_ = true;
    return removed;
}

bool ZipContainerImpl::CopyLinksTo(ZipContainerImpl& target) const {
    // Replaces the target's whole table, whereas CopyRootFilesTo adds to the target's records and
    // overwrites those with an equal path.
    target.GetLinkMap() = linkMap_;
    return true;
}

bool ZipContainerImpl::CopyRootFilesTo(ZipContainerImpl& target) const {
    for (const auto& [path, info] : rootFileMap_.GetMap()) target.SetRootFile(path, &info);
    return true;
}

WexoUtils::comlike_ptr<ZipContainerImpl> ZipContainerImpl::CreateCopy(
    const ZipFile& zipFile, WString baseUrl, const Wexo::PathResolver& resolver) {
    auto copy =
        WexoUtils::comlike_take(new ZipContainerImpl(zipFile, std::move(baseUrl), resolver));
    if (!CopyPartsTo(*copy, {}, nullptr)) return nullptr;
    return copy;
}

namespace {

void SetDates(Metadata::Container& metadata, WexoUtils::Time time) {
    XmlNS::Node* description = metadata.FindDescription();
    if (description == nullptr) return;
    using namespace ZipContainerSchema::Metadata;
    // The three dates get the same time value, so they agree exactly.
    for (const auto* def : {&CreateDate, &ModifyDate, &MetadataDate}) {
        metadata.SetMetadata(description, *def, WexoUtils::Any(time));
    }
}

}  // namespace

void ZipContainerImpl::SetDefaultMetadata() {
    if (!metadata_.document) return;
    SetDates(metadata_, WexoUtils::GetWallClock().Now());
    // Without a mime type the format entry is left as it is.
    if (!mimeType_.IsEmpty()) {
        metadata_.SetMetadata(metadata_.FindDescription(), ZipContainerSchema::Metadata::Format,
                              WexoUtils::Any(mimeType_));
    }
}

void ZipContainerImpl::SetReferenceDates() {
    if (!metadata_.document) return;
    // Fields not assigned below stay zero. The fixed moment, read as UTC, makes the dates
    // independent of the clock and the local time zone.
    SYSTEMTIME reference{};
    reference.wYear = 2001;
    reference.wMonth = 1;
    reference.wDay = 1;
    reference.wHour = 1;
    reference.wMinute = 1;
    reference.wSecond = 1;
    SetDates(metadata_, WexoUtils::Time::FromSystemTime(reference, WexoUtils::TimeZone::UTC));
}
