/*
 * Turns decoded JSON values into the plain records the provider works with. Each reader first
 * passes its value through AsObject, then copies members with small helpers that supply a default,
 * and hands nested objects to further readers. Nothing is shared between calls; a record is filled
 * in place, so one whose reader returned false may be partly written.
 */
#include "cloud/onedrive/reply_mapping.h"

#include <cmath>
#include <limits>

#include "cloud/json/json_value.h"

namespace SkyDriveStorageProvider {

using WexoUtils::Any;

namespace details {

// The range is tested before the cast because converting a double outside the target's range is
// undefined. Negative numbers give 0, and fractions are dropped: 1234.9 gives 1234.
uint64_t ToUInt64(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    // 2^64 is the first double past the range.
    if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

namespace {
// Both int32 limits are exact as doubles, so the comparisons are too: 3000000000 gives 2147483647.
// NaN needs its own test, as it fails every comparison and would reach the cast.
int32_t SaturatedInt32(double truncated) {
    if (std::isnan(truncated)) return 0;
    if (truncated <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (truncated >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(truncated);
}
}  // namespace

int32_t ToInt32Rounded(double value) {
    // Adds half away from zero, then cuts: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and
    // gives -3, 2.4 becomes 2.9 and gives 2. NaN takes the second branch, stays NaN and ends as 0.
    return SaturatedInt32(std::trunc(value >= 0 ? value + 0.5 : value - 0.5));
}

int32_t ToInt32Truncated(double value) { return SaturatedInt32(std::trunc(value)); }

}  // namespace details

// Orders the image map, so keys that differ in case are separate entries: "Album" and "album" do
// not meet.
bool OrdinalLess::operator()(const String& a, const String& b) const noexcept {
    return WexoUtils::details::WideTextLess(a.GetString(), a.GetLength(), b.GetString(),
                                            b.GetLength());
}

namespace {

// The object a reader needs, or null with the mismatch text given where asked.
const Json::Object* AsObject(const Any* value, String* errorText) {
    // Null and a value of another type are treated alike, so callers can pass the result of Find
    // unchecked. The pointer returned refers into *value and lives no longer than it.
    if (value && value->IsTypeCompatible<Json::Object>()) return &value->Get<Json::Object>();
    if (errorText) *errorText = kTypeMismatch;
    return nullptr;
}

String Text(const Json::Object& o, const wchar_t* key) { return Json::GetString(o, key, L""); }
double Number(const Json::Object& o, const wchar_t* key) { return Json::GetDouble(o, key, 0); }
bool Flag(const Json::Object& o, const wchar_t* key) { return Json::GetBool(o, key, false); }

// Gives a default Time for a missing, empty or unreadable text, so a bad date never fails the
// record. The parsed fields are taken as UTC, not local time.
WexoUtils::Time TimeOf(const Json::Object& o, const wchar_t* key) {
    const String text = Text(o, key);
    SYSTEMTIME utc{};
    if (text.IsEmpty() || !WexoUtils::ParseIso8601DateTime(text, utc)) return WexoUtils::Time();
    return WexoUtils::Time::FromSystemTime(utc, WexoUtils::TimeZone::UTC);
}

}  // namespace

bool ReadFromInfo(FromInfo& record, const Any* value, String* errorText) {
    const Json::Object* o = AsObject(value, errorText);
    if (!o) return false;
    record.name = Text(*o, L"name");
    record.id = Text(*o, L"id");
    return true;
}

bool ReadSharingInfo(SharingInfo& record, const Any* value, String* errorText) {
    const Json::Object* o = AsObject(value, errorText);
    if (!o) return false;
    record.access = Text(*o, L"access");
    return true;
}

bool ReadImageInfo(ImageInfo& record, const Any* value, String* errorText) {
    const Json::Object* o = AsObject(value, errorText);
    if (!o) return false;
    record.height = details::ToInt32Rounded(Number(*o, L"height"));
    record.width = details::ToInt32Rounded(Number(*o, L"width"));
    record.source = Text(*o, L"source");
    record.type = Text(*o, L"type");
    return true;
}

bool ReadEmailAddresses(EmailAddresses& record, const Any* value, String* errorText) {
    const Json::Object* o = AsObject(value, errorText);
    if (!o) return false;
    record.preferred = Text(*o, L"preferred");
    record.account = Text(*o, L"account");
    record.personal = Text(*o, L"personal");
    record.business = Text(*o, L"business");
    record.other = Text(*o, L"other");
    return true;
}

// The plain members are written before the nested ones are checked, so after a failure the record
// holds a mixture and should be dropped.
bool ReadObjectInfo(ObjectInfo& record, const Any* value, String* errorText) {
    const Json::Object* o = AsObject(value, errorText);
    if (!o) return false;
    record.id = Text(*o, L"id");
    record.name = Text(*o, L"name");
    record.description = Text(*o, L"description");
    record.parentId = Text(*o, L"parent_id");
    record.uploadLocation = Text(*o, L"upload_location");
    record.size = details::ToUInt64(Number(*o, L"size"));
    record.commentsCount = details::ToInt32Rounded(Number(*o, L"comments_count"));
    record.commentsEnabled = Flag(*o, L"comments_enabled");
    record.embeddable = Flag(*o, L"is_embeddable");
    record.count = details::ToInt32Rounded(Number(*o, L"count"));
    record.source = Text(*o, L"source");
    record.link = Text(*o, L"link");
    record.picture = Text(*o, L"picture");
    record.height = details::ToInt32Rounded(Number(*o, L"height"));
    record.width = details::ToInt32Rounded(Number(*o, L"width"));
    record.type = Text(*o, L"type");
    record.created = TimeOf(*o, L"created_time");
    record.updated = TimeOf(*o, L"updated_time");

    // A member that is present must have its shape, a JSON null included.
    const auto present = [&](const wchar_t* key) {
        for (const auto& member : *o)
            if (member.first == key) return true;
        return false;
    };
    // A missing "from" leaves the record's own value and passes, while "from":7 fails the whole
    // object. The same holds for "shared_with".
    if (present(L"from") && !ReadFromInfo(record.from, o->Find(L"from"), errorText)) return false;
    if (present(L"shared_with") &&
        !ReadSharingInfo(record.sharedWith, o->Find(L"shared_with"), errorText))
        return false;
    // Looser than the two above: "images" of another kind is skipped. Once it is an array, though,
    // a single element that is not an object fails the record.
    if (const Any* images = o->Find(L"images"); images && images->IsTypeCompatible<Json::Array>()) {
        for (const Any* item : images->Get<Json::Array>()) {
            ImageInfo image;
            if (!ReadImageInfo(image, item, errorText)) return false;
            // emplace keeps the first image of a type and ignores later ones. An image without a
            // type goes under the empty key.
            record.images.emplace(image.type, image);
        }
    }
    return true;
}

bool ReadObjectList(std::vector<ObjectInfo>& records, const Any* value, String* errorText) {
    const Json::Object* o = AsObject(value, errorText);
    if (!o) return false;
    const Any* data = o->Find(L"data");
    if (!data || !data->IsTypeCompatible<Json::Array>()) return false;
    const Json::Array& items = data->Get<Json::Array>();
    // Cleared only once the array is found, so a reply of the wrong shape leaves the caller's list
    // alone.
    records.clear();
    records.reserve(items.Size());
    for (const Any* item : items) {
        ObjectInfo record;
        // One bad item fails the whole listing, with the items before it still in `records`;
        // callers must not use them after a false.
        if (!ReadObjectInfo(record, item, errorText)) return false;
        records.push_back(std::move(record));
    }
    return true;
}

bool ReadUserInfo(UserInfo& record, const Any* value, String* errorText) {
    const Json::Object* o = AsObject(value, errorText);
    if (!o) return false;
    record.id = Text(*o, L"id");
    record.name = Text(*o, L"name");
    record.firstName = Text(*o, L"first_name");
    record.lastName = Text(*o, L"last_name");
    record.link = Text(*o, L"link");
    // Date parts are cut, not rounded: 12.9 gives 12. A missing part is 0.
    record.birthDay = details::ToInt32Truncated(Number(*o, L"birth_day"));
    record.birthMonth = details::ToInt32Truncated(Number(*o, L"birth_month"));
    record.birthYear = details::ToInt32Truncated(Number(*o, L"birth_year"));
    record.gender = Text(*o, L"gender");
    record.locale = Text(*o, L"locale");
    record.updated = TimeOf(*o, L"updated_time");
    // Not guarded by a presence check as "from" is, so a user reply without an "emails" object
    // fails, although the other members are filled by then.
    return ReadEmailAddresses(record.emails, o->Find(L"emails"), errorText);
}

// Takes no error text, so a mismatch is silent. It is found before anything is written, which
// leaves the caller's record unchanged.
bool ReadQuotaInfo(QuotaInfo& record, const Any* value) {
    const Json::Object* o = AsObject(value, nullptr);
    if (!o) return false;
    record.total = details::ToUInt64(Number(*o, L"quota"));
    record.available = details::ToUInt64(Number(*o, L"available"));
    return true;
}

bool ReadErrorInfo(ErrorInfo& record, const Any* value) {
    const Json::Object* o = AsObject(value, nullptr);
    if (!o) return false;
    record.code = Text(*o, L"code");
    record.message = Text(*o, L"message");
    return true;
}

bool ReadErrorReply(ErrorInfo& record, const Any* value) {
    const Json::Object* o = AsObject(value, nullptr);
    // A reply that is no object, or whose "error" is none, gives false with the record untouched.
    // {"error":{"code":"x"}} gives true with an empty message.
    return o && ReadErrorInfo(record, o->Find(L"error"));
}

}  // namespace SkyDriveStorageProvider
