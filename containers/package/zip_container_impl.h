// The engine of one open zip container: a zip file plus its MIME type, links, XMP metadata and
// root files, kept in the system parts of one of the two layouts. Counted; reached through its
// virtual operations, which derived engines replace in part.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "containers/package/link_map.h"
#include "containers/package/path_resolver.h"
#include "containers/package/root_file_map.h"
#include "containers/zip/zip_file.h"
#include "foundation/core/multi_language_string.h"
#include "foundation/core/ref_counted.h"
#include "foundation/imaging/image.h"
#include "foundation/streams/stream.h"
#include "platform/export.h"
#include "xml/metadata/container.h"

namespace Wexo {
class XmlFile;
}

class WEXO_EXPORT ZipContainerImplBase
    : public WexoUtils::RefCounted<ZipContainerImplBase,
                                   WexoUtils::DefaultRefCountedTraits<ZipContainerImplBase>> {
public:
    virtual ~ZipContainerImplBase() = default;
};

class WEXO_EXPORT ZipContainerImpl : public ZipContainerImplBase {
public:
    using WString = WexoPlatform::WexoStringT<wchar_t>;
    using LinkMap = ZipContainerLinkMap;
    using RootFileMap = ZipContainerRootFileMap;
    using RootFileInfo = ZipContainerRootFileInfo;
    using RootFile = std::pair<WString, RootFileInfo>;

    // One part as the subtype engine hands it to its reader and writer.
    struct PartRecord {
        PartRecord(WString&& partName, std::optional<RootFileInfo>&& record)
            : name(std::move(partName)), info(std::move(record)) {
            record.reset();
        }
        WString name;
        std::optional<RootFileInfo> info;
    };

    // One image and whether it is merely borrowed; an owned image is deleted with the holder.
    struct HeldImage {
        explicit HeldImage(Gdiplus::Image* held, bool borrowed = false)
            : image(held), notOwned(borrowed) {}
        ~HeldImage() {
            if (!notOwned) delete image;
        }
        HeldImage(const HeldImage&) = delete;
        HeldImage& operator=(const HeldImage&) = delete;
        Gdiplus::Image* image;
        bool notOwned;
    };
    // Null for no image.
    using ImageHolder = std::unique_ptr<HeldImage>;

    // Takes a reference of its own to the zip file and becomes its new-output hook.
    ZipContainerImpl(const ZipFile& zipFile, WString baseUrl, const Wexo::PathResolver& resolver);

    virtual bool OpenContainer(bool detectLayout, bool legacy);
    virtual bool CreateContainer(const wchar_t* mimeType, bool newLayout, bool legacy);
    virtual bool CommitContainer();
    virtual bool IsModified() const;
    virtual bool IsNewLayout() const;
    virtual bool WriteXmlPart(const wchar_t* name, Wexo::XmlFile* xml, const RootFileInfo* info);
    virtual bool AddFilePart(const wchar_t* name, const wchar_t* path, const RootFileInfo* info);
    virtual std::unique_ptr<Wexo::XmlFile> ReadXmlPart(const wchar_t* name);
    virtual std::set<int> GetRootFileIndices(const wchar_t* fileKind) const;
    virtual std::vector<RootFile> GetRootFilesOfKind(const wchar_t* fileKind, int index) const;
    // The root image whose size is nearest to the box (a side below 1 sets no limit), judged
    // by how far it would be scaled either way; ties go to the first path. None: an empty path
    // and a default record.
    virtual RootFile FindBestMatchImage(const wchar_t* fileKind, int width, int height,
                                        int index) const;
    // The current layout names its image without looking (the part need not exist); the
    // older one searches as FindBestMatchImage.
    virtual RootFile GetImageInfo(const wchar_t* fileKind, int width, int height, int index) const;
    virtual RootFile GetThumbnailInfo() const;
    // Encodes the image with the encoder of the MIME type and writes the part (a BMP deflated,
    // anything else stored); with a kind it becomes a root file of the image's size.
    virtual bool AddImage(const wchar_t* name, const ImageHolder& image, const wchar_t* mimeType,
                          const wchar_t* fileKind, const MultiLanguageString* caption, int index);
    // Null when the part cannot be opened; a part that does not decode gives an image whose
    // last status tells the failure.
    virtual ImageHolder LoadBitmap(const wchar_t* name);
    // Names the part from the layout's image folder, the kind and the index, and picks the
    // format: BMP in the current layout; TIFF for CMYK, PNG when asked for or with alpha, else
    // JPEG in the older one.
    virtual bool StoreImage(const ImageHolder& image, const wchar_t* fileKind,
                            const MultiLanguageString* caption, int index, bool preferPng);
    virtual ImageHolder LoadImage(const wchar_t* fileKind, int width, int height, int index);
    virtual bool StoreThumbnail(const ImageHolder& image, bool preferPng);
    virtual ImageHolder LoadThumbnail();
    virtual const LinkMap& GetLinkMap() const;
    virtual LinkMap& GetLinkMap();
    virtual const Metadata::Container& GetMetadataContainer() const;
    virtual Metadata::Container& GetMetadataContainer();
    virtual const ZipFile& GetZipFile() const;
    virtual ZipFile& GetZipFile();
    virtual WString GetMimeType() const;
    virtual void SetRootFile(const wchar_t* fullPath, const RootFileInfo* info);
    virtual void RemoveRootFile(const wchar_t* fullPath);
    virtual std::vector<RootFile> GetRootFiles() const;
    virtual bool DeletePart(const wchar_t* name);
    virtual bool DeleteFolder(const wchar_t* name);
    virtual bool DeleteMatching(const wchar_t* pattern);
    virtual bool PartExists(const wchar_t* name) const;
    virtual bool CopyPartsTo(ZipContainerImpl& target, const std::vector<WString>& excluded,
                             std::vector<WString>* copied);
    virtual WexoUtils::Stream ResolvePartLink(const wchar_t* name, bool seekable);
    virtual WexoUtils::Stream OpenPartForWriting(const wchar_t* name, bool stored, bool seekable,
                                                 const RootFileInfo* info);
    virtual std::vector<WString> GetPartNames(const wchar_t* pattern) const;
    virtual std::vector<ZipFile::EntryInfo> GetPartInfos(const wchar_t* pattern) const;
    virtual void SetModified(bool modified);
    virtual void* GetNullHandle() const;
    virtual WString GetEmptyText() const;
    virtual void SetLink(const wchar_t* name, const wchar_t* reference);
    virtual bool RemoveLink(const wchar_t* name);
    virtual bool CopyLinksTo(ZipContainerImpl& target) const;
    virtual bool CopyRootFilesTo(ZipContainerImpl& target) const;
    virtual WexoUtils::comlike_ptr<ZipContainerImpl> CreateCopy(const ZipFile& zipFile,
                                                                WString baseUrl,
                                                                const Wexo::PathResolver& resolver);
    virtual void SetReferenceDates();
    ~ZipContainerImpl() override;
    virtual void SetDefaultMetadata();

    // Containers being resolved deeper than this on one thread are not opened.
    static constexpr int kMaxLinkDepth = 8;

protected:
    // The root element of an XML part as a namespace tree; null when the part cannot be opened,
    // does not parse or holds no element.
    std::unique_ptr<XmlNS::Node> ReadXmlPartRoot(const wchar_t* name);

    ZipFile zipFile_;
    WString baseUrl_;
    LinkMap linkMap_;
    Wexo::PathResolver resolver_;
    WString mimeType_;
    Metadata::Container metadata_{nullptr};
    RootFileMap rootFileMap_;
    bool modified_ = false;
    bool newLayout_ = false;
    bool legacy_ = false;

private:
    static bool WriteMimeTypeHook(void* engine);
    // Nothing when the alternative names no usable file and the next one is tried.
    std::optional<WexoUtils::Stream> OpenFileAlternative(WString alternative, bool seekable);
    // Null for a part that cannot be opened or read, does not parse, or (with `tooLarge` set)
    // holds more than kMaxSystemPartSize bytes.
    std::unique_ptr<Wexo::XmlFile> ReadSystemPart(const wchar_t* name, bool* tooLarge = nullptr);
};
