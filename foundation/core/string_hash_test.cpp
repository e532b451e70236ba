#include "foundation/core/string_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

using WexoUtils::HashWideString;

TEST(StringHashTest, KnownValues) {
    struct Case {
        std::wstring text;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {L"", 0x42c52834b230ef45ull},
        {L"abc", 0x45035b7b55395846ull},
        // U+1F600 is hashed as its surrogate units D83D DE00, then 'x'.
        {L"\U0001F600x", 0xbf44c9f5240f6341ull},
    };
    for (const auto& c : cases) EXPECT_EQ(HashWideString(c.text), c.hash) << c.text.size();
    EXPECT_EQ(HashWideString(nullptr, 5), 0x42c52834b230ef45ull);
}

// 25 units: step 3, so units 0, 3, ..., 24 are sampled and the others do not count.
TEST(StringHashTest, LongKeysAreSampled) {
    std::wstring base(25, L'a');
    std::wstring unsampled = base;
    unsampled[1] = L'z';
    unsampled[23] = L'z';
    std::wstring sampled = base;
    sampled[24] = L'z';
    EXPECT_EQ(HashWideString(base), HashWideString(unsampled));
    EXPECT_NE(HashWideString(base), HashWideString(sampled));

    // A supplementary character adds a unit: 24 characters with one of them beyond the BMP are
    // 25 units, so the step is 3 and the last unit (position 24) is sampled.
    std::wstring wide(23, L'a');
    wide.insert(wide.begin(), L'\U00010000');
    std::wstring wideChanged = wide;
    wideChanged.back() = L'z';
    EXPECT_NE(HashWideString(wide), HashWideString(wideChanged));
    std::wstring wideUnsampled = wide;
    wideUnsampled[1] = L'z';  // unit 2
    EXPECT_EQ(HashWideString(wide), HashWideString(wideUnsampled));
}

TEST(StringHashTest, ServesAsContainerHash) {
    using String = WexoPlatform::WexoStringT<wchar_t>;
    EXPECT_EQ(std::hash<String>()(String(L"abc")), 0x45035b7b55395846ull);
    // An embedded NUL does not end the key.
    EXPECT_NE(std::hash<String>()(String(L"a\0b", 3)), std::hash<String>()(String(L"a")));
    std::unordered_set<String> strings{String(L"x")};
    EXPECT_TRUE(strings.count(String(L"x")));

    std::unordered_set<std::wstring, WexoUtils::WideStringHash> keys{L"one", L"two"};
    EXPECT_TRUE(keys.count(L"two"));
    EXPECT_FALSE(keys.count(L"three"));
}

}  // namespace
