/*
 * Pins the key order by UTF-16 code unit and the binary search that relies on it. The first test
 * compares each pair in both directions; the second searches a list already in that order, with
 * one repeated key and two wanted keys that are missing.
 */
#include "themes/resources/resource_id.h"

#include <gtest/gtest.h>

#include <vector>

using Framework::Internal::CompareResourceKeys;
using WexoPlatform::WexoStringW;

namespace {

TEST(ResourceKeyOrderTest, KeysCompareAsUtf16CodeUnits) {
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } cases[] = {
        {L"", L"", 0},
        {L"", L"a", -1},
        {L"ab", L"abc", -1},  // a prefix first
        {L"B", L"a", -1},     // case-sensitive: by code unit
        {L"a", L"a", 0},
        {L"\uFFFD", L"\U00010000", 1},  // a lead surrogate sorts below U+E000..U+FFFF
        {L"\uE000", L"\U0010FFFF", 1},
        {L"\uD7FF", L"\U00010000", -1},
        {L"\U00010000", L"\U00010001", -1},
        {L"x\U0001F600", L"x\uFFFF", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareResourceKeys(c.a, c.b), c.expected);
        // Swapping the arguments must flip the sign, since sorting and searching need a consistent
        // order.
        EXPECT_EQ(CompareResourceKeys(c.b, c.a), -c.expected);
    }
}

TEST(ResourceKeyOrderTest, FindFirstByKeyFindsTheFirstOfEqualKeys) {
    // The list must already be in key order: U+10000 starts with the lead surrogate D800, so it
    // stands before U+FFFD.
    const std::vector<std::pair<WexoStringW, int>> list = {
        {L"a", 1}, {L"b", 2}, {L"b", 3}, {L"\U00010000", 4}, {L"\uFFFD", 5}};
    auto key = [](const auto& p) -> const WexoStringW& { return p.first; };
    const struct {
        const wchar_t* wanted;
        int found;
    } cases[] = {{L"a", 1}, {L"b", 2}, {L"\U00010000", 4}, {L"\uFFFD", 5}, {L"c", 0}, {L"", 0}};
    for (const auto& c : cases) {
        const auto* found = Framework::Internal::FindFirstByKey(list, c.wanted, key);
        // A null result counts as 0, a number no element carries.
        EXPECT_EQ(found ? found->second : 0, c.found);
    }
}

}  // namespace
