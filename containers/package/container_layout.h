// The two layouts of a zip container: the names of their system parts, how an opened file's
// layout is recognised, and the "mimetype" part that starts every archive a container writes.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/zip/zip_file.h"
#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

struct WEXO_EXPORT ContainerLayout {
    const wchar_t* linksPart;
    const wchar_t* metadataPart;
    // Null in the current layout, which stores no root files.
    const wchar_t* containerPart;
    const wchar_t* imageFolder;

    static const ContainerLayout& Get(bool newLayout);
    // The names a part copy leaves out: "mimetype", the links part, the root-file description
    // and the metadata part.
    std::vector<WexoPlatform::WexoStringT<wchar_t>> SystemParts() const;
};

inline constexpr const wchar_t* kMimeTypePart = L"mimetype";
inline constexpr const wchar_t* kContainerDescriptionPart = L"META-INF/container.xml";
inline constexpr const wchar_t* kContentFolder = L"content/";
// The most bytes the engine reads into memory from one system part (or XML part it parses);
// a larger part fails the read, whatever its entry claims.
inline constexpr uint64_t kMaxSystemPartSize = 16u << 20;

// Whether the zip file's live entries make it a current-layout container; with detection off
// or without a zip file, the older layout.
WEXO_EXPORT bool DetectNewLayout(const ZipFile& zipFile, bool detect);

// Writes "mimetype" stored, as UTF-8 without mark or line end; an empty type writes nothing
// and succeeds. False when the entry cannot be created or written.
WEXO_EXPORT bool WriteMimeTypePart(const ZipFile& zipFile,
                                   const WexoPlatform::WexoStringT<wchar_t>& mimeType);
// The whole stream decoded as UTF-8, untrimmed; empty, with `tooLarge` set, for a stream of
// more than kMaxSystemPartSize bytes.
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> ReadMimeType(WexoUtils::Stream stream,
                                                            bool* tooLarge = nullptr);
// Up to kMaxSystemPartSize bytes of the stream into `bytes`; false for a failed read or, with
// `tooLarge` set, a longer stream.
WEXO_EXPORT bool ReadSystemPartBytes(WexoUtils::Stream stream, std::vector<uint8_t>& bytes,
                                     bool* tooLarge = nullptr);
