// The handle of a subtype package: a ZipContainer whose engine reads and writes the subtype's
// main part, and the template that binds it to one subtype and its description type.
#pragma once

#include <cstdint>

#include "containers/native/zip_container.h"
#include "containers/subtypes/subtype_class.h"
#include "platform/export.h"

class ZipContainerSubtypeImpl;

class WEXO_EXPORT ZipContainerSubtypeBase : public ZipContainer {
public:
    ZipContainerSubtypeBase() = default;
    ZipContainerSubtypeBase(ZipContainerSubtypeBase&&) noexcept = default;
    ZipContainerSubtypeBase& operator=(ZipContainerSubtypeBase&&) noexcept = default;

    // Empty for an invalid class, an index past the MIME types, a file that is no container of
    // one of the class's MIME types (compared exactly) or a main part the class cannot read. A
    // missing file opened writable is created with the MIME type at the index, without a
    // description.
    static ZipContainerSubtypeBase Open(const wchar_t* path, ZipFile::OpenMode mode,
                                        const SubtypeClass& subtypeClass, uint64_t subtypeIndex);

    // Null for an empty handle or while the package has no description.
    SubtypeInfo* GetSubtypeInfo() const;
    // Gives the engine a copy, which the next commit writes as the main part; false for an
    // empty handle.
    bool SetSubtypeInfo(const SubtypeInfo& info);

private:
    explicit ZipContainerSubtypeBase(ZipContainer&& container)
        : ZipContainer(std::move(container)) {}
    ZipContainerSubtypeImpl* GetSubtypeEngine() const;
};

// Factory is an empty class whose call operator answers the SubtypeClass; Derived is the
// handle class handed out; Info the description type.
template <class Info, class Factory, class Derived>
class ZipContainerSubtype : public ZipContainerSubtypeBase {
public:
    static Derived Open(const wchar_t* path, ZipFile::OpenMode mode, Factory factory = Factory(),
                        uint64_t subtypeIndex = 0) {
        Derived handle;
        static_cast<ZipContainerSubtypeBase&>(handle) =
            ZipContainerSubtypeBase::Open(path, mode, factory(), subtypeIndex);
        return handle;
    }

    // The description when it is an Info, else null.
    Info* GetSubtypeInfo() const {
        return dynamic_cast<Info*>(ZipContainerSubtypeBase::GetSubtypeInfo());
    }
    bool SetSubtypeInfo(const Info& info) { return ZipContainerSubtypeBase::SetSubtypeInfo(info); }
};
