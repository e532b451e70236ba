// The handle through which callers work with one zip container: open or create it by path or
// over a stream, read its parts and metadata, extract a part and close (commit) it. Movable, not
// copyable; an empty handle answers every call with an empty result.
#pragma once

#include <utility>
#include <vector>

#include "containers/package/zip_container_impl.h"
#include "foundation/core/any.h"
#include "foundation/core/guid.h"
#include "foundation/core/multi_language_string.h"
#include "foundation/core/time.h"
#include "platform/export.h"

class WEXO_EXPORT ZipContainer {
public:
    using WString = WexoPlatform::WexoStringT<wchar_t>;
    using RootFileInfo = ZipContainerRootFileInfo;
    using Engine = WexoUtils::comlike_ptr<ZipContainerImpl>;

    // Makes the engine for an open; both pointers null ({}): a plain ZipContainerImpl.
    struct EngineFactory {
        void* object;
        void (*function)(void* object, Engine& engine, const ZipFile& zipFile, WString path,
                         const Wexo::PathResolver& resolver);
    };

    ZipContainer() = default;
    explicit ZipContainer(Engine&& engine) : engine_(std::move(engine)) {}
    ZipContainer(ZipContainer&& other) noexcept = default;
    ZipContainer& operator=(ZipContainer&& other) noexcept = default;
    ZipContainer(const ZipContainer&) = delete;
    ZipContainer& operator=(const ZipContainer&) = delete;
    ~ZipContainer() = default;

    // An existing file is opened with its layout recognised; a missing one (writable modes)
    // is created in the older layout.
    static ZipContainer Open(const wchar_t* path, ZipFile::OpenMode mode, const wchar_t* mimeType,
                             const Wexo::PathResolver& resolver);
    static ZipContainer OpenPath(const wchar_t* path, ZipFile::OpenMode mode,
                                 const wchar_t* mimeType, const Wexo::PathResolver& resolver,
                                 bool detectLayout, bool newLayout, bool legacy,
                                 EngineFactory factory = {});
    // Read-only, layout recognised, legacy metadata converted.
    static ZipContainer OpenStream(WexoUtils::Stream stream, const Wexo::PathResolver& resolver,
                                   EngineFactory factory = {});

    explicit operator bool() const { return engine_ != nullptr; }

    // Commits; only a successful commit empties the handle, so a failed one can be retried.
    bool Close();
    // A missing part creates no file; an existing file is replaced only by a complete copy.
    bool ExtractFile(const wchar_t* partPath, const wchar_t* filePath);
    // The root image nearest to the requested size (a side below 1: no limit); an empty path
    // and a default record when none fits or the handle is empty.
    std::pair<WString, RootFileInfo> FindBestMatchImage(const wchar_t* fileKind, int width,
                                                        int height, int index) const;
    WexoUtils::Stream OpenFile(const wchar_t* partPath, bool seekable);
    // As ZipFile::GetEntryNames, followed by the linked parts that match.
    std::vector<WString> GetFileNames(const wchar_t* pattern) const;
    WString GetMimeType() const;

    // An empty handle hands out empty containers: one per thread for writes (nothing written to
    // it is read back), one for the process for reads.
    Metadata::Container& GetMetadataContainer();
    const Metadata::Container& GetMetadataContainer() const;
    WexoUtils::Any GetMetadata(const Metadata::Property::Def& def) const;
    WString GetStringMetadata(const Metadata::Property::Def& def) const;
    // An empty value removes the property.
    void SetMetadata(const Metadata::Property::Def& def, const WexoUtils::Any& value);

    // The held value of exactly that type, else an empty one.
    template <class T>
    T GetMetadata(const Metadata::Property::Def& def) const {
        return GetMetadata(def).TryGet<T>(T{});
    }
    template <class T>
    void SetMetadata(const Metadata::Property::Def& def, const T& value) {
        SetMetadata(def, WexoUtils::Any(value));
    }

    ZipContainerImpl* GetEngine() const { return engine_.get(); }

private:
    Engine engine_;
};
