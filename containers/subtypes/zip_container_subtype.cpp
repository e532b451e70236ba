/*
 * Opens subtype packages and passes descriptions between the caller and the engine. Open hands
 * ZipContainer::OpenPath a factory that makes a ZipContainerSubtypeImpl carrying the subtype
 * class, then checks the MIME type of the result. The accessors reach that engine by a static
 * downcast, which is sound only while every non-empty handle comes from Open.
 */
#include "containers/subtypes/zip_container_subtype.h"

#include <algorithm>

#include "containers/subtypes/zip_container_subtype_impl.h"

namespace {

void MakeSubtypeEngine(void* object, ZipContainer::Engine& engine, const ZipFile& zipFile,
                       ZipContainer::WString path, const Wexo::PathResolver& resolver) {
    // The class is set before the engine is handed over, because the engine's OpenContainer fails
    // without a valid one.
    auto subtype =
        WexoUtils::comlike_take(new ZipContainerSubtypeImpl(zipFile, std::move(path), resolver));
    subtype->SetSubtypeClass(*static_cast<const SubtypeClass*>(object));
    engine = std::move(subtype);
}

}  // namespace

ZipContainerSubtypeBase ZipContainerSubtypeBase::Open(const wchar_t* path, ZipFile::OpenMode mode,
                                                      const SubtypeClass& subtypeClass,
                                                      uint64_t subtypeIndex) {
    // The index is checked at its full 64 bits before the cast to size_t, which could otherwise
    // cut it down to a valid one.
    if (!subtypeClass.IsValid() || subtypeIndex >= subtypeClass.mimeTypes.size()) return {};
    // The factory takes a pointer to this local copy; each engine takes the class by value, so
    // nothing refers to it after OpenPath.
    SubtypeClass copy = subtypeClass;
    const WString mimeType = copy.mimeTypes[static_cast<size_t>(subtypeIndex)];
    ZipContainer container =
        ZipContainer::OpenPath(path, mode, mimeType.GetString(), Wexo::PathResolver(), false, false,
                               false, EngineFactory{&copy, &MakeSubtypeEngine});
    if (!container) return {};
    const WString actual = container.GetMimeType();
    // With types A and B and index 1, a new file gets B, yet an existing file of type A passes
    // here too.
    const bool known = std::any_of(copy.mimeTypes.begin(), copy.mimeTypes.end(),
                                   [&](const WString& type) { return type == actual; });
    if (!known) return {};
    return ZipContainerSubtypeBase(std::move(container));
}

ZipContainerSubtypeImpl* ZipContainerSubtypeBase::GetSubtypeEngine() const {
    // Only Open makes a non-empty handle, always over a subtype engine.
    return static_cast<ZipContainerSubtypeImpl*>(GetEngine());
}

SubtypeInfo* ZipContainerSubtypeBase::GetSubtypeInfo() const {
    ZipContainerSubtypeImpl* engine = GetSubtypeEngine();
    return engine != nullptr ? engine->GetSubtypeInfo() : nullptr;
}

bool ZipContainerSubtypeBase::SetSubtypeInfo(const SubtypeInfo& info) {
    ZipContainerSubtypeImpl* engine = GetSubtypeEngine();
    if (engine == nullptr) return false;
    // Cloning comes first, so a failed clone leaves the engine's present description in place.
    std::unique_ptr<SubtypeInfo> copy = info.Clone();
    if (!copy) return false;
    engine->SetSubtypeInfo(std::move(copy));
    return true;
}
