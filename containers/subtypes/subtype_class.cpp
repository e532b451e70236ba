/*
 * Gives the subtype's class its move operations and its two completeness checks. Moving takes the
 * MIME types and texts out of the source, so a moved-from class fails IsValid. The raw pointers
 * are merely copied and stay set in the source, since the class doesn't own what they point to.
 */
#include "containers/subtypes/subtype_class.h"

#include <utility>

// std::exchange fixes the source's state as empty instead of leaving it to each member type's
// move.
SubtypeClass::SubtypeClass(SubtypeClass&& other) noexcept
    : mimeTypes(std::exchange(other.mimeTypes, {})),
      mainPart(std::exchange(other.mainPart, WString())),
      defaultMetadataBegin(other.defaultMetadataBegin),
      defaultMetadataEnd(other.defaultMetadataEnd),
      defaultMetadataNamespace(other.defaultMetadataNamespace),
      defaultMetadataElement(other.defaultMetadataElement),
      rootElement(other.rootElement),
      contentType(std::exchange(other.contentType, WString())),
      factory(std::move(other.factory)) {}

SubtypeClass& SubtypeClass::operator=(SubtypeClass&& other) noexcept {
    if (this == &other) return *this;
    mimeTypes = std::exchange(other.mimeTypes, {});
    mainPart = std::exchange(other.mainPart, WString());
    defaultMetadataBegin = other.defaultMetadataBegin;
    defaultMetadataEnd = other.defaultMetadataEnd;
    defaultMetadataNamespace = other.defaultMetadataNamespace;
    defaultMetadataElement = other.defaultMetadataElement;
    rootElement = other.rootElement;
    contentType = std::exchange(other.contentType, WString());
    factory = std::move(other.factory);
    return *this;
}

// Only the first MIME type is tested, so a list of one real type and an empty second one still
// passes.
bool SubtypeClass::IsValid() const {
    return rootElement != nullptr && !mimeTypes.empty() && !mimeTypes.front().IsEmpty() &&
           !mainPart.IsEmpty() && !contentType.IsEmpty() && static_cast<bool>(factory);
}

bool SubtypeClass::HasDefaultMetadata() const {
    // Begin and end are compared as pointers, so two nulls count as no text.
    return defaultMetadataBegin != defaultMetadataEnd && defaultMetadataNamespace != nullptr &&
           defaultMetadataElement != nullptr;
}

SubtypeInfo::~SubtypeInfo() = default;
