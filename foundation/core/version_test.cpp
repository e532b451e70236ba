/*
 * Runs tables of version texts through parsing and comparison, and checks the result of each row.
 */
#include "foundation/core/version.h"

#include <gtest/gtest.h>

namespace {

using WexoUtils::Version;

// "1..2" drops its empty piece and gives two components, while "1.x.3" keeps a 0 for the piece
// without digits.
TEST(Version, FromString) {
    struct Case {
        const wchar_t* text;
        std::vector<int> want;
    } cases[] = {
        {L"1.2.3", {1, 2, 3}}, {L"1..2", {1, 2}},     {L"1.x.3", {1, 0, 3}}, {L"", {}},
        {L" 4.5b", {4, 5}},    {L"10.20.", {10, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Version::FromString(c.text).GetComponents(), c.want) << c.text;
    }
}

// 1.2 and 1.2.0 appear in both orders, as equal versions must not be less either way.
TEST(Version, Order) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool less;
    } cases[] = {
        {L"1.2", L"1.10", true},   {L"1.10", L"1.9", false},  {L"1.9", L"1.10", true},
        {L"1.2", L"1.2.0", false}, {L"1.2.0", L"1.2", false}, {L"1.2", L"1.2.1", true},
        {L"2", L"1.9", false},     {L"", L"0.0", false},      {L"1.-1", L"1", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Version::FromString(c.a) < Version::FromString(c.b), c.less)
            << c.a << " < " << c.b;
    }
}

}  // namespace
