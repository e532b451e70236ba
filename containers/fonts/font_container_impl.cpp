/*
 * Carries font records between a package's font.xml part and memory. Opening runs the base open
 * first and then turns the part's child elements into records; committing does the reverse,
 * writing the records to a temporary file, adding that file as a part and stamping fresh
 * identifiers into the metadata before the base commit runs. The temporary file has a private
 * folder whose lifetime is one call of StoreRecords. The GUID helpers convert to and from plain
 * bytes so that an identifier can be combined with an MD5 digest.
 */
#include "containers/fonts/font_container_impl.h"

#include <cstdlib>
#include <string>

#include "containers/fonts/font_schema.h"
#include "containers/fonts/stream_md5.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/streams/file_stream.h"
#include "platform/win/file_api.h"
#include "platform/win/file_system.h"
#include "platform/win/rpc.h"
#include "xml/metadata/schema.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

using WString = ZipContainerImpl::WString;

// A folder of our own under the temporary folder for one commit's font.xml. The shared
// temporary folder would let two commits write one file (records read from files all have the
// nil identifier, so the name repeats) and let a link planted there redirect the write. The
// file and the folder go when the scope ends, also by an exception.
class CommitFolder {
public:
    CommitFolder() {
        // No separator is added between the two pieces, so it has to come from GetTempPath.
        std::string pattern = SystemIO::Native::ToUtf8(
            std::wstring(SystemIO::Path::GetTempPath().GetString()) + L"wexo-fmd-XXXXXX");
        // mkdtemp overwrites the six X characters in place, which is why it needs a writable
        // buffer, and creates the folder for the current user only. On failure folder_ stays
        // empty, which the other methods take as "no folder".
        if (::mkdtemp(pattern.data()) != nullptr) folder_ = std::move(pattern);
    }
    ~CommitFolder() {
        if (folder_.empty()) return;
        // The file goes first because a directory must be empty before a plain removal succeeds.
        if (!file_.empty()) Platform::Win32::RemoveFile(file_.c_str());
        Platform::Win32::RemoveFolder(folder_.c_str());
    }
    // A copy would remove the same folder a second time, or while the other object still uses it.
    CommitFolder(const CommitFolder&) = delete;
    CommitFolder& operator=(const CommitFolder&) = delete;

    // The path of `name` inside the folder, empty when the folder could not be made.
    WString FilePath(const WString& name) {
        if (folder_.empty()) return WString();
        // Only the latest path is remembered for removal, so use one name per object; the file of
        // an earlier call would stay behind and keep the folder from being emptied.
        file_ = folder_ + "/" + SystemIO::Native::ToUtf8(std::wstring(name.GetString()));
        return WString(SystemIO::Native::FromUtf8(file_).c_str());
    }

private:
    std::string folder_;
    std::string file_;
};

// The identifier's bytes in the Windows memory layout, field by field: Data1, Data2 and Data3
// little-endian, then Data4.
void ToBytes(const GUID& id, uint8_t (&bytes)[16]) {
    // For example, Data1 0x01020304 becomes the bytes 04 03 02 01, whatever the byte order of the
    // machine.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(id.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<uint8_t>(id.Data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<uint8_t>(id.Data3 >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes[8 + i] = id.Data4[i];
}

// The inverse of ToBytes: bytes 04 03 02 01 give Data1 0x01020304 again.
GUID FromBytes(const uint8_t (&bytes)[16]) {
    GUID id{};
    // The cast comes before the shift because a byte is promoted to signed int, and a value of
    // 0x80 or more shifted by 24 would reach the sign bit. The fields start at zero, as the bytes
    // are OR-ed in.
    for (int i = 0; i < 4; ++i) id.Data1 |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    id.Data2 = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    id.Data3 = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
    for (int i = 0; i < 8; ++i) id.Data4[i] = bytes[8 + i];
    return id;
}

}  // namespace

FontContainerImpl::FontContainerImpl(const ZipFile& zipFile, WString baseUrl,
                                     const Wexo::PathResolver& resolver)
    : ZipContainerImpl(zipFile, std::move(baseUrl), resolver) {}

FontContainerImpl::~FontContainerImpl() = default;

bool FontContainerImpl::OpenContainer(bool detectLayout, bool legacy) {
    if (!ZipContainerImpl::OpenContainer(detectLayout, legacy)) return false;
    const std::unique_ptr<XmlNS::Node> root = ReadXmlPartRoot(kFontMetadataPart);
    if (!root) return false;
    bool read = false;
    for (const XmlNS::Node* child : root->children) {
        auto record = std::make_shared<FontTpkInfo>();
        read = record->ReadXml(child);
        // The record is kept even when its read failed, so the vector has one entry per child, in
        // document order.
        records_.push_back(std::move(record));
    }
    return read;
}

// Writes no font.xml yet; that happens at commit, and only if records have been added by then.
bool FontContainerImpl::CreateContainer(const wchar_t* mimeType, bool newLayout, bool legacy) {
    return ZipContainerImpl::CreateContainer(mimeType, newLayout, legacy);
}

bool FontContainerImpl::CommitContainer() {
    // Without records the base commit runs alone, and no font.xml is generated. This test also
    // guards StoreRecords, which calls front() and so needs a non-empty vector.
    if (!zipFile_ || zipFile_.GetMode() == ZipFile::OpenMode::ReadOnly || records_.empty()) {
        return ZipContainerImpl::CommitContainer();
    }
    // The part and the metadata must be in place before the base commit; if storing fails, the
    // base commit is not run.
    return StoreRecords() && ZipContainerImpl::CommitContainer();
}

bool FontContainerImpl::StoreRecords() {
    // The identifiers come from the first record.
    if (!records_.front()) return false;
    const WexoUtils::Guid firstId = records_.front()->Identifier;

    auto document = std::make_unique<XmlNS::Document>(new XmlNS::Node(nullptr, FontSchema::fonts));
    bool written = true;
    for (const auto& record : records_) {
        if (record)
            written = record->WriteXml(this, document->root->AddChild(FontSchema::font)) && written;
    }
    if (!written) return false;

    // Removed when this method returns, before the base commit starts. The stream opened further
    // down is declared later and so is destroyed before the folder is.
    CommitFolder folder;
    WString name;
    name.Format(L"%s.fmd.xml", firstId.ToString().GetString());
    const WString path = folder.FilePath(name);
    if (path.IsEmpty() || !XmlNS::Document::ToXmlFile(document)->SaveFile(path.GetString())) {
        return false;
    }
    const ZipContainerImpl::RootFileInfo info(L"fontMetadata", L"application/x-vnd.basko.tpk.font",
                                              nullptr);
    const bool added = AddFilePart(kFontMetadataPart, path.GetString(), &info);

    Metadata::Container& metadata = GetMetadataContainer();
    XmlNS::Node* description = metadata.FindDescription();
    WexoUtils::Stream file = WexoUtils::FileStream::OpenForRead(path.GetString());
    uint8_t digest[16];
    // Hashes the saved file rather than the tree, so the digest covers the exact bytes written. If
    // hashing fails, the document identifier stays as it was, while the instance identifier is
    // still renewed.
    if (ComputeStreamMd5(file, digest)) {
        uint8_t bytes[16];
        ToBytes(firstId, bytes);
        // Byte by byte, for example 0x5A ^ 0x3C = 0x66. A nil identifier leaves the digest
        // unchanged, so the result then depends on the content of font.xml alone.
        for (int i = 0; i < 16; ++i) bytes[i] ^= digest[i];
        const WexoUtils::Guid documentId(FromBytes(bytes));
        if (description != nullptr) {
            metadata.SetMetadata(description, ZipContainerSchema::Metadata::DocumentID,
                                 WexoUtils::Any(documentId));
            metadata.SetMetadata(description, ZipContainerSchema::Metadata::DerivedFrom,
                                 WexoUtils::Any(std::vector<WexoUtils::Guid>{documentId}));
        }
    }
    GUID instanceId{};
    // Unlike the document identifier, this one is not derived from content, so committing
    // identical records twice gives two different values.
    UuidCreate(&instanceId);
    if (description != nullptr) {
        metadata.SetMetadata(description, ZipContainerSchema::Metadata::InstanceID,
                             WexoUtils::Any(WexoUtils::Guid(instanceId)));
    }
    return added;
}

void CreateFontContainerImpl(WexoUtils::comlike_ptr<ZipContainerImpl>& engine,
                             const ZipFile& zipFile, WexoPlatform::WexoStringT<wchar_t> baseUrl,
                             const Wexo::PathResolver& resolver) {
    // The caller holds the engine through the base type; the font behaviour is reached through the
    // virtual overrides.
    engine = WexoUtils::comlike_take<ZipContainerImpl>(
        new FontContainerImpl(zipFile, std::move(baseUrl), resolver));
}
