// The records the OneDrive provider reads out of the service's JSON replies. Every reader is
// lenient about members (missing or of another kind: the default) and strict about shape: a
// value that must be a JSON object and is not fails with "JSON type mismatch" in *errorText.
// Server numbers are converted saturating, so no value is out of range.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/core/any.h"
#include "foundation/core/time.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace SkyDriveStorageProvider {

using String = WexoPlatform::WexoStringT<wchar_t>;

struct FromInfo {
    String name;
    String id;
};

struct SharingInfo {
    String access;
};

struct ImageInfo {
    int32_t height = 0;
    int32_t width = 0;
    String source;
    String type;
};

// Ordinal order of the keys: UTF-16 code units.
struct OrdinalLess {
    bool operator()(const String& a, const String& b) const noexcept;
};

struct ObjectInfo {
    String id;
    FromInfo from;
    String name;
    String description;
    String parentId;
    uint64_t size = 0;
    String uploadLocation;
    int32_t commentsCount = 0;
    bool commentsEnabled = false;
    bool embeddable = false;
    int32_t count = 0;
    String source;
    String link;
    String picture;
    int32_t height = 0;
    int32_t width = 0;
    std::map<String, ImageInfo, OrdinalLess> images;
    String type;
    SharingInfo sharedWith;
    WexoUtils::Time created;
    WexoUtils::Time updated;
};

struct EmailAddresses {
    String preferred;
    String account;
    String personal;
    String business;
    String other;
};

struct UserInfo {
    String id;
    String name;
    String firstName;
    String lastName;
    String link;
    int32_t birthDay = 0;
    int32_t birthMonth = 0;
    int32_t birthYear = 0;
    String gender;
    EmailAddresses emails;
    String locale;
    WexoUtils::Time updated;
};

struct QuotaInfo {
    uint64_t total = 0;
    uint64_t available = 0;
};

struct ErrorInfo {
    String code;
    String message;
};

// The text of a shape failure.
inline constexpr wchar_t kTypeMismatch[] = L"JSON type mismatch";

WEXO_EXPORT bool ReadObjectInfo(ObjectInfo& record, const WexoUtils::Any* value, String* errorText);
// The "data" array of a folder listing; a reply without one fails without a text.
WEXO_EXPORT bool ReadObjectList(std::vector<ObjectInfo>& records, const WexoUtils::Any* value,
                                String* errorText);
WEXO_EXPORT bool ReadUserInfo(UserInfo& record, const WexoUtils::Any* value, String* errorText);
WEXO_EXPORT bool ReadEmailAddresses(EmailAddresses& record, const WexoUtils::Any* value,
                                    String* errorText);
WEXO_EXPORT bool ReadFromInfo(FromInfo& record, const WexoUtils::Any* value, String* errorText);
WEXO_EXPORT bool ReadSharingInfo(SharingInfo& record, const WexoUtils::Any* value,
                                 String* errorText);
WEXO_EXPORT bool ReadImageInfo(ImageInfo& record, const WexoUtils::Any* value, String* errorText);
WEXO_EXPORT bool ReadQuotaInfo(QuotaInfo& record, const WexoUtils::Any* value);
WEXO_EXPORT bool ReadErrorInfo(ErrorInfo& record, const WexoUtils::Any* value);
// The error object in the reply's member "error".
WEXO_EXPORT bool ReadErrorReply(ErrorInfo& record, const WexoUtils::Any* value);

namespace details {
// Server numbers: NaN gives 0, values beyond the target's range its nearest end.
WEXO_EXPORT uint64_t ToUInt64(double value);
// Half away from zero.
WEXO_EXPORT int32_t ToInt32Rounded(double value);
// Toward zero.
WEXO_EXPORT int32_t ToInt32Truncated(double value);
}  // namespace details

}  // namespace SkyDriveStorageProvider
