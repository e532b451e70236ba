/*
 * Checks how parsed JSON replies of a storage service become typed records: single objects, lists,
 * users, quotas and error bodies. Each test parses a literal with ParseJson, hands the resulting
 * Any by address to a reader, and compares the return value, the error text and the filled fields.
 * Error strings start as "-", so a reader that leaves them alone can be told from one that writes
 * kTypeMismatch. The number conversions are checked directly through the details functions and
 * again through ReadObjectInfo.
 */
#include "cloud/onedrive/reply_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cloud/json/json.h"
#include "tests/text_helpers.h"
#include "tests/utc_time.h"

namespace {

using WexoTest::Wide;

using namespace SkyDriveStorageProvider;
using WexoUtils::Any;

// A text that does not parse is recorded as a failure showing the text, but the test goes on with
// whatever value holds.
Any ParseJson(const wchar_t* text) {
    Any value;
    int position = 0;
    EXPECT_TRUE(Json::Parse(text, position, value)) << text;
    return value;
}

using WexoTest::UtcTime;

TEST(ReplyMappingTest, ObjectRecords) {
    struct Case {
        const wchar_t* json;
        bool ok;
        const wchar_t* error;  // what *errorText holds afterwards
    };
    // A null is refused for "from" but accepted for "images". "images" also takes a lone object in
    // place of an array, while a single non-object element, the 5, fails the whole record.
    const Case cases[] = {
        {L"{\"id\":\"file.1\",\"type\":\"file\",\"size\":1024,\"count\":2.5}", true, L"-"},
        {L"{\"from\":null}", false, kTypeMismatch},
        {L"{\"from\":{\"name\":\"Kim\",\"id\":\"u1\"}}", true, L"-"},
        {L"{\"shared_with\":[]}", false, kTypeMismatch},
        {L"{\"images\":null}", true, L"-"},
        {L"{\"images\":{\"type\":\"normal\"}}", true, L"-"},
        {L"{\"images\":[{\"type\":\"album\"},5]}", false, kTypeMismatch},
        {L"[]", false, kTypeMismatch},
        {L"\"text\"", false, kTypeMismatch},
    };
    for (const Case& c : cases) {
        const Any value = ParseJson(c.json);
        // A fresh record for each case, so no field carries over from the one before.
        ObjectInfo record;
        String error = L"-";
        EXPECT_EQ(ReadObjectInfo(record, &value, &error), c.ok) << c.json;
        EXPECT_EQ(Wide(error), c.error) << c.json;
    }
    ObjectInfo record;
    String error = L"-";
    // A null value counts as a type mismatch, and the call below shows that the error pointer may
    // be null as well.
    EXPECT_FALSE(ReadObjectInfo(record, nullptr, &error));
    EXPECT_EQ(Wide(error), kTypeMismatch);
    EXPECT_FALSE(ReadObjectInfo(record, nullptr, nullptr));

    // Reads into the record the two refused calls were given, so the defaults checked below must
    // hold after those as well.
    const Any minimal = ParseJson(cases[0].json);
    ASSERT_TRUE(ReadObjectInfo(record, &minimal, nullptr));
    EXPECT_EQ(Wide(record.id), L"file.1");
    EXPECT_EQ(Wide(record.type), L"file");
    EXPECT_EQ(record.size, 1024u);
    // 2.5 rounds half away from zero, to 3.
    EXPECT_EQ(record.count, 3);
    EXPECT_TRUE(record.name.IsEmpty() && record.from.id.IsEmpty() && record.link.IsEmpty());
    EXPECT_EQ(record.commentsCount, 0);
    EXPECT_FALSE(record.commentsEnabled || record.embeddable);
    EXPECT_TRUE(record.images.empty());
    EXPECT_TRUE(record.created.IsNull() && record.updated.IsNull());
}

// One reply mixes ordinary values with awkward ones: a negative size, a number stored as text,
// fractions on both sides of zero, a date that is none and two images of the same type. None of
// them may fail the record.
TEST(ReplyMappingTest, EveryObjectMember) {
    const Any value = ParseJson(
        LR"({"id":"folder.a!1","from":{"name":"Kim","id":"u1"},"name":"Photos",
            "description":"d","parent_id":"folder.a","size":-1,"upload_location":"https://u/",
            "comments_count":-2.5,"comments_enabled":true,"is_embeddable":true,"count":"7",
            "source":"https://s/","link":"https://l/","picture":"https://p/","height":2.9,
            "width":-2.5,"type":"album","shared_with":{"access":"Everyone"},
            "created_time":"2026-03-01T10:20:30+0200","updated_time":"not a date",
            "images":[{"type":"normal","source":"first","height":1.5,"width":2},
                      {"type":"album","source":"a"},{"type":"normal","source":"second"}]})");
    ObjectInfo r;
    ASSERT_TRUE(ReadObjectInfo(r, &value, nullptr));
    EXPECT_EQ(Wide(r.from.name), L"Kim");
    EXPECT_EQ(Wide(r.from.id), L"u1");
    EXPECT_EQ(Wide(r.parentId), L"folder.a");
    EXPECT_EQ(Wide(r.uploadLocation), L"https://u/");
    EXPECT_EQ(r.size, 0u);  // a negative size saturates
    // -2.5 rounds away from zero to -3; rounding half up would give -2.
    EXPECT_EQ(r.commentsCount, -3);
    EXPECT_TRUE(r.commentsEnabled && r.embeddable);
    EXPECT_EQ(r.count, 0);  // a number stored as text gives the default
    EXPECT_EQ(Wide(r.picture), L"https://p/");
    EXPECT_EQ(r.height, 3);
    EXPECT_EQ(r.width, -3);
    EXPECT_EQ(Wide(r.sharedWith.access), L"Everyone");
    // 10:20:30 at an offset of +0200 is 08:20:30 in UTC.
    EXPECT_EQ(r.created.Ticks(), UtcTime(2026, 3, 1, 8, 20, 30).Ticks());
    // A date that cannot be read leaves a null time and does not fail the record.
    EXPECT_TRUE(r.updated.IsNull());
    // The array has three entries, but images are keyed by their type and two are "normal"; the
    // first of those is kept.
    ASSERT_EQ(r.images.size(), 2u);
    EXPECT_EQ(Wide(r.images.at(L"normal").source), L"first");
    // 1.5 rounds to 2, and the value comes from the first "normal" entry, since the second has no
    // height.
    EXPECT_EQ(r.images.at(L"normal").height, 2);
    EXPECT_EQ(r.images.at(L"normal").width, 2);
    // Iteration follows the keys, not the reply: "album" comes first although it stood second in
    // the array.
    EXPECT_EQ(Wide(r.images.begin()->first), L"album");
}

// Out-of-range numbers must stop at the nearest limit of the target type and NaN must give 0,
// because a plain cast of such a double is undefined.
TEST(ReplyMappingTest, NumbersSaturate) {
    struct Case {
        double value;
        uint64_t unsignedValue;
        int32_t rounded;
        int32_t truncated;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const uint64_t maxU = std::numeric_limits<uint64_t>::max();
    const int32_t maxI = std::numeric_limits<int32_t>::max(),
                  minI = std::numeric_limits<int32_t>::min();
    // 2.5 gives 2 unsigned, 3 rounded and 2 truncated; -2.5 gives 0, -3 and -2.
    // 9223372036854775808 is 2^63 and still fits the unsigned type, while 18446744073709551616 is
    // 2^64, one past its maximum. -2147483648.6 rounds to -2147483649, one below the 32-bit
    // minimum, and so saturates.
    const Case cases[] = {
        {2.5, 2, 3, 2},
        {-2.5, 0, -3, -2},
        {2.9, 2, 3, 2},
        {-1, 0, -1, -1},
        {1e30, maxU, maxI, maxI},
        {-1e30, 0, minI, minI},
        {9223372036854775808.0, 9223372036854775808ull, maxI, maxI},
        {18446744073709551616.0, maxU, maxI, maxI},
        {inf, maxU, maxI, maxI},
        {-inf, 0, minI, minI},
        {nan, 0, 0, 0},
        {2147483647.4, 2147483647, maxI, maxI},
        {-2147483648.6, 0, minI, minI},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(details::ToUInt64(c.value), c.unsignedValue) << c.value;
        EXPECT_EQ(details::ToInt32Rounded(c.value), c.rounded) << c.value;
        EXPECT_EQ(details::ToInt32Truncated(c.value), c.truncated) << c.value;
    }
    // Through the reader: 1e999 reads as infinity, 0e999 as 0.
    const Any value = ParseJson(L"{\"size\":1e999,\"count\":0e999,\"height\":-1e999}");
    ObjectInfo r;
    ASSERT_TRUE(ReadObjectInfo(r, &value, nullptr));
    EXPECT_EQ(r.size, maxU);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.height, minI);
}

TEST(ReplyMappingTest, Lists) {
    struct Case {
        const wchar_t* json;
        bool ok;
        std::size_t records;
        const wchar_t* error;
    };
    // A missing "data" or one that is no array fails without touching the records or the error
    // text. A bad element also sets the error but keeps the records before it: with a, 7, c only a
    // remains. A root that is no object sets the error and leaves the records alone.
    const Case cases[] = {
        {L"{\"data\":[]}", true, 0, L"-"},
        {L"{\"data\":[{\"id\":\"a\"},{\"id\":\"b\"}]}", true, 2, L"-"},
        {L"{}", false, 99, L"-"},
        {L"{\"data\":{}}", false, 99, L"-"},
        {L"{\"data\":[{\"id\":\"a\"},7,{\"id\":\"c\"}]}", false, 1, kTypeMismatch},
        {L"[{\"id\":\"a\"}]", false, 99, kTypeMismatch},
    };
    for (const Case& c : cases) {
        const Any value = ParseJson(c.json);
        // 99 records to begin with show whether the reader touched the list: an empty "data" must
        // bring it down to 0, an early refusal must leave 99.
        std::vector<ObjectInfo> records(99);
        String error = L"-";
        EXPECT_EQ(ReadObjectList(records, &value, &error), c.ok) << c.json;
        EXPECT_EQ(records.size(), c.records) << c.json;
        EXPECT_EQ(Wide(error), c.error) << c.json;
    }
}

TEST(ReplyMappingTest, UserQuotaAndErrors) {
    UserInfo user;
    String error = L"-";
    // The reply has no "emails", which fails the read.
    const Any noEmails = ParseJson(L"{\"id\":\"u\",\"birth_day\":2.9}");
    EXPECT_FALSE(ReadUserInfo(user, &noEmails, &error));
    EXPECT_EQ(Wide(error), kTypeMismatch);
    // The day is stored although the read failed, and it is truncated: 2.9 gives 2, where an image
    // height of 2.9 would round to 3.
    EXPECT_EQ(user.birthDay, 2);

    const Any profile = ParseJson(
        LR"({"id":"u","name":"Kim M","first_name":"Kim","last_name":"M","link":"https://l/",
            "birth_day":31.9,"birth_month":12,"birth_year":1990,"gender":null,"locale":"de_DE",
            "updated_time":"2026-12-27T10:00:00Z","emails":{"account":"kim@example.net"}})");
    // The failed read above overwrote the text, so the marker is set again.
    error = L"-";
    ASSERT_TRUE(ReadUserInfo(user, &profile, &error));
    EXPECT_EQ(Wide(error), L"-");
    EXPECT_EQ(Wide(user.firstName), L"Kim");
    EXPECT_EQ(user.birthDay, 31);
    EXPECT_EQ(user.birthYear, 1990);
    // A null text member reads as empty instead of failing the read.
    EXPECT_TRUE(user.gender.IsEmpty());
    EXPECT_EQ(Wide(user.locale), L"de_DE");
    EXPECT_EQ(user.updated.Ticks(), UtcTime(2026, 12, 27, 10, 0, 0).Ticks());
    EXPECT_EQ(Wide(user.emails.account), L"kim@example.net");
    // Address kinds that "emails" does not list stay empty; only the account was given.
    EXPECT_TRUE(user.emails.preferred.IsEmpty() && user.emails.personal.IsEmpty() &&
                user.emails.business.IsEmpty() && user.emails.other.IsEmpty());

    QuotaInfo quota;
    const Any quotaReply = ParseJson(L"{\"quota\":26843545600,\"available\":1e30}");
    ASSERT_TRUE(ReadQuotaInfo(quota, &quotaReply));
    // 26843545600 is 25 times 2^30, too large for 32 bits.
    EXPECT_EQ(quota.total, 26843545600u);
    EXPECT_EQ(quota.available, std::numeric_limits<uint64_t>::max());
    const Any notObject = ParseJson(L"[1]");
    EXPECT_FALSE(ReadQuotaInfo(quota, &notObject));
    EXPECT_FALSE(ReadQuotaInfo(quota, nullptr));

    ErrorInfo info;
    const Any reply =
        ParseJson(L"{\"error\":{\"code\":\"resource_not_found\",\"message\":\"Not there.\"}}");
    ASSERT_TRUE(ReadErrorReply(info, &reply));
    EXPECT_EQ(Wide(info.code), L"resource_not_found");
    EXPECT_EQ(Wide(info.message), L"Not there.");
    // In turn: no "error" member, an "error" that is no object, and a root that is no object.
    for (const wchar_t* bad : {L"{}", L"{\"error\":\"x\"}", L"[]"}) {
        const Any value = ParseJson(bad);
        EXPECT_FALSE(ReadErrorReply(info, &value)) << bad;
    }
    EXPECT_FALSE(ReadErrorInfo(info, nullptr));
}

}  // namespace
