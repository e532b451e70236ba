// The engine of a font package: a zip container whose "content/font.xml" lists its fonts, one
// record each. The records are read when the container opens and written back, with new
// document identifiers, when it commits.
#pragma once

#include <memory>
#include <vector>

#include "containers/fonts/font_tpk_info.h"
#include "containers/package/zip_container_impl.h"
#include "platform/export.h"

inline constexpr const wchar_t* kFontPackageMimeType = L"application/x-vnd.basko.tpk.font+zip";
inline constexpr const wchar_t* kFontMetadataPart = L"content/font.xml";

class WEXO_EXPORT FontContainerImpl : public ZipContainerImpl {
public:
    using Records = std::vector<std::shared_ptr<FontTpkInfo>>;

    FontContainerImpl(const ZipFile& zipFile, WString baseUrl, const Wexo::PathResolver& resolver);

    // The base open, then one record per child element of font.xml's root (whatever the names);
    // the answer is the last record's read, false when there is none.
    bool OpenContainer(bool detectLayout, bool legacy) override;
    bool CreateContainer(const wchar_t* mimeType, bool newLayout, bool legacy) override;
    // With records and a writable zip file: font.xml from the records (null ones skipped, a null
    // first one fails the commit), the document identifier from the first record's identifier
    // and the file's digest, a new instance identifier, then the base commit.
    bool CommitContainer() override;
    ~FontContainerImpl() override;

    Records& GetFontTpkVector() { return records_; }
    const Records& GetFontTpkVector() const { return records_; }

private:
    // font.xml written and stored, the identifiers set; whether the part was stored.
    bool StoreRecords();

    Records records_;
};

// An engine factory: a new font engine over the zip file, with no records.
WEXO_EXPORT void CreateFontContainerImpl(WexoUtils::comlike_ptr<ZipContainerImpl>& engine,
                                         const ZipFile& zipFile,
                                         WexoPlatform::WexoStringT<wchar_t> baseUrl,
                                         const Wexo::PathResolver& resolver);
