/*
 * Checks how Any stores, copies, compares and moves values, from a table of held types down to
 * single edge cases. Each Row gives two sample values and the expected flags, and the typed test
 * runs one body over them through the HeldTypes list. The AnyTraits specializations near the top
 * choose how the test's own enumeration, list and pointer compare, and must come before the first
 * Any that holds such a type. The later tests take what the table can't express, such as failed
 * copies, shared string blocks, byte order and allocation counts.
 */
#include "foundation/core/any.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tests/thread_allocations.h"

namespace {
std::size_t Allocations() { return WexoTest::threadAllocations; }
}  // namespace

// Kinds of held types whose comparison a trait chooses: an enumeration, a pointer compared by
// address, and a heap-held list compared by its own == only.
enum class TestEnum : std::int32_t { Zero = 0, Five = 5 };

struct TestHandler {
    virtual ~TestHandler() = default;
};

struct EqualOnlyList {
    std::vector<WexoUtils::Any> items;
    // Sizes are compared first so that the index stays within both lists. An element unequal to
    // itself, such as an Any holding NaN, makes the list unequal to its own copy.
    friend bool operator==(const EqualOnlyList& a, const EqualOnlyList& b) {
        if (a.items.size() != b.items.size()) return false;
        for (std::size_t i = 0; i < a.items.size(); ++i)
            if (!(a.items[i] == b.items[i])) return false;
        return true;
    }
};

template <>
struct WexoUtils::AnyTraits<TestEnum> : WexoUtils::AnyEnumComparison<TestEnum> {};
template <>
struct WexoUtils::AnyTraits<EqualOnlyList> : WexoUtils::AnyEqualityOnly<EqualOnlyList> {};
template <>
struct WexoUtils::AnyTraits<TestHandler*> : WexoUtils::AnyAddressComparison<TestHandler*> {};

namespace {

using WexoUtils::Any;

// Types without a trait.
struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;  // present, yet not used by Any
};
// Two four-byte ints make 8 bytes, which the table expects in place, while the 16 bytes of Rect
// are expected on the heap. With no trait, even a copy counts as unequal.
struct Small {
    int a, b;
};

// Elements of one array, because the language orders addresses within an array: element 0 lies
// below element 1, as the row needs.
TestHandler g_handlers[2];

GUID MakeGuid(std::uint32_t d1) { return GUID{d1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}; }

MultiLanguageString MakeMls(const wchar_t* language, const wchar_t* text) {
    MultiLanguageString value;
    value.SetLangString(language, text);
    return value;
}

// Per held type: two distinct values (low orders before high when the type is ordered) and
// what Any should do with them.
template <class T>
struct Row;

// EQUAL says whether a value equals its own copy, LESS whether Low orders before High. Values with
// commas inside braces need parentheses around them, or the preprocessor would split them into
// several arguments.
#define WEXO_ROW(TYPE, LOW, HIGH, EQUAL, LESS, ENUM, IN_PLACE)                                 \
    template <>                                                                                \
    struct Row<TYPE> {                                                                         \
        static TYPE Low() { return LOW; }                                                      \
        static TYPE High() { return HIGH; }                                                    \
        static constexpr bool kEqual = EQUAL, kLess = LESS, kEnum = ENUM, kInPlace = IN_PLACE; \
    };

using String = WexoPlatform::WexoStringT<wchar_t>;
// A prefix orders first, here and in the vector rows: {1, 2} comes before {1, 2, 0}. The Time row
// expects ticks 5 before ticks -1, as an unsigned comparison gives. The long row shifts by 40 bits
// and so needs a 64-bit long.
WEXO_ROW(String, String(L"ab"), String(L"abc"), true, true, false, true)
WEXO_ROW(std::vector<String>, (std::vector<String>{L"b"}), (std::vector<String>{L"b", L""}), true,
         true, false, false)
WEXO_ROW(WexoUtils::Guid, WexoUtils::Guid(MakeGuid(1)), WexoUtils::Guid(MakeGuid(2)), true, true,
         false, false)
WEXO_ROW(std::vector<WexoUtils::Guid>, (std::vector<WexoUtils::Guid>{MakeGuid(3)}),
         (std::vector<WexoUtils::Guid>{MakeGuid(4)}), true, true, false, false)
WEXO_ROW(MultiLanguageString, MakeMls(L"en", L"Hello"), MakeMls(L"de", L"Hallo"), false, false,
         false, false)
WEXO_ROW(bool, false, true, true, true, false, true)
WEXO_ROW(int, -5, 3, true, true, false, true)
WEXO_ROW(long, -(1L << 40), 1L << 40, true, true, false, true)
WEXO_ROW(double, -0.5, 2.25, true, true, false, true)
WEXO_ROW(WexoUtils::Time, WexoUtils::Time::FromTicks(5), WexoUtils::Time::FromTicks(-1), true, true,
         false, true)
WEXO_ROW(TestEnum, TestEnum::Zero, TestEnum::Five, true, true, true, true)
WEXO_ROW(TestHandler*, &g_handlers[0], &g_handlers[1], true, true, false, true)
WEXO_ROW(GUID, MakeGuid(1), MakeGuid(2), true, true, false, false)
WEXO_ROW(std::vector<int>, (std::vector<int>{1, 2}), (std::vector<int>{1, 2, 0}), true, true, false,
         false)
WEXO_ROW(EqualOnlyList, (EqualOnlyList{{Any(1), Any(2.0)}}), (EqualOnlyList{{Any(1)}}), true, false,
         false, false)
WEXO_ROW(Rect, (Rect{1, 2, 3, 4}), (Rect{5, 6, 7, 8}), false, false, false, false)
WEXO_ROW(Small, (Small{1, 2}), (Small{3, 4}), false, false, false, true)
#undef WEXO_ROW

template <class T>
class AnyTypeTable : public ::testing::Test {};

using HeldTypes =
    ::testing::Types<String, std::vector<String>, WexoUtils::Guid, std::vector<WexoUtils::Guid>,
                     MultiLanguageString, bool, int, long, double, WexoUtils::Time, TestEnum,
                     TestHandler*, GUID, std::vector<int>, EqualOnlyList, Rect, Small>;
// A type added to HeldTypes needs a Row too; without one the body doesn't compile, since the
// primary Row is only declared.
TYPED_TEST_SUITE(AnyTypeTable, HeldTypes);

TYPED_TEST(AnyTypeTable, CopyMoveAssignCompare) {
    using T = TypeParam;
    using R = Row<T>;
    Any low(R::Low());
    Any high(R::High());
    ASSERT_TRUE(low.template IsTypeCompatible<T>());
    EXPECT_EQ(low.IsHeldInPlace(), R::kInPlace);
    EXPECT_TRUE(low.Type() == typeid(T));

    // ==, also of a value with itself, and IsLess through the holders.
    Any lowCopy(low);
    EXPECT_EQ(low == lowCopy, R::kEqual);
    EXPECT_EQ(low == low, R::kEqual);
    EXPECT_FALSE(low == high);
    EXPECT_EQ(low.GetHolder()->IsLess(*high.GetHolder()), R::kLess);
    EXPECT_FALSE(high.GetHolder()->IsLess(*low.GetHolder()));
    EXPECT_FALSE(low.GetHolder()->IsLess(*lowCopy.GetHolder()));
    EXPECT_EQ(low.HasEnum(), R::kEnum);
    if constexpr (R::kEnum)
        EXPECT_EQ(high.GetEnumAsInt(), static_cast<int>(R::High()));
    else
        EXPECT_EQ(high.GetEnumAsInt(), 0);

    // Same-type assignment keeps the holder in place and takes the value.
    const auto* holder = lowCopy.GetHolder();
    lowCopy = high;
    // For heap-held types the unchanged address shows that no second holder took the place of the
    // first.
    EXPECT_EQ(lowCopy.GetHolder(), holder);
    if constexpr (R::kEqual) {
        EXPECT_TRUE(lowCopy == high);
    }
    lowCopy = R::Low();
    EXPECT_EQ(lowCopy.GetHolder(), holder);

    // Different-type assignment replaces the holder, in both directions.
    Any other(std::wstring(L"text"));
    // Neither std::wstring nor float is in HeldTypes, so both steps change the held type whatever
    // the row.
    other = low;
    ASSERT_TRUE(other.template IsTypeCompatible<T>());
    if constexpr (R::kEqual) {
        EXPECT_TRUE(other == low);
    }
    other = 7.5f;
    EXPECT_TRUE(other.IsTypeCompatible<float>());
    other = R::High();
    EXPECT_TRUE(other.template IsTypeCompatible<T>());

    // A move takes the value; a heap source is left empty, an in-place one keeps a value.
    Any moved(std::move(other));
    EXPECT_TRUE(moved.template IsTypeCompatible<T>());
    EXPECT_EQ(other.IsEmpty(), !R::kInPlace);
    Any assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.template IsTypeCompatible<T>());
    assigned = Any();
    EXPECT_TRUE(assigned.IsEmpty());
}

TEST(AnyTest, EmptyValue) {
    Any empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Type() == typeid(Any::null_holder_type));
    EXPECT_FALSE(empty.IsTypeCompatible<int>());
    EXPECT_THROW(empty.Get<int>(), std::bad_cast);
    EXPECT_EQ(empty.TryGet<int>(7), 7);
    EXPECT_TRUE(empty == Any());
    EXPECT_FALSE(empty == Any(0));
    EXPECT_FALSE(empty.HasEnum());

    Any copy(empty);
    EXPECT_TRUE(copy.IsEmpty());
    Any target(3);
    target = empty;
    EXPECT_TRUE(target.IsEmpty());
}

TEST(AnyTest, WrongTypeLeavesTheValueUnchanged) {
    Any value(42);
    // The match is on the exact type: an int is not converted to long, unsigned or double, even
    // though 42 would fit.
    EXPECT_THROW(value.Get<long>(), std::bad_cast);
    EXPECT_THROW(std::as_const(value).Get<unsigned>(), std::bad_cast);
    EXPECT_EQ(value.TryGet<double>(1.5), 1.5);
    EXPECT_EQ(value.Get<int>(), 42);
    value.Get<int>() = 43;
    EXPECT_EQ(value.TryGet<int>(0), 43);
}

// A heap-held value whose copy fails the way an allocation would.
struct FailingCopy {
    FailingCopy() = default;
    FailingCopy(FailingCopy&&) = default;
    FailingCopy(const FailingCopy&) { throw std::bad_alloc(); }
    FailingCopy& operator=(const FailingCopy&) = default;
    // The initializer also lets the test declare a const object of this type without giving it a
    // value.
    char bytes[32] = {};
};

TEST(AnyTest, FailedBuildOfTheNewHolderKeepsTheOldValue) {
    const FailingCopy failing;
    Any number(42);
    // The new holder has to be built before the int is given up; dropping 42 first would leave
    // nothing to keep when the copy throws.
    EXPECT_THROW(number = failing, std::bad_alloc);
    EXPECT_EQ(number.Get<int>(), 42);

    // Built from a temporary, so the move constructor runs and the throwing copy is not reached
    // until the assignment below.
    const Any source{FailingCopy()};
    Any text(String(L"kept"));
    EXPECT_THROW(text = source, std::bad_alloc);
    EXPECT_EQ(text.Get<String>(), L"kept");
    EXPECT_TRUE(source.IsTypeCompatible<FailingCopy>());
}

TEST(AnyTest, StringsOrderAsUtf16AndCompareWholeLength) {
    // The temporary Any objects live until the full expression ends, so both holders are valid
    // during IsLess.
    auto less = [](const String& a, const String& b) {
        return Any(a).GetHolder()->IsLess(*Any(b).GetHolder());
    };
    struct Case {
        String low, high;
    };
    // In UTF-16, U+10000 is D800 DC00, and D800 is below E000, so it orders first although its
    // code point is higher. U+10FFFF begins with DBFF, which is above D7FF. The explicit length 3
    // counts the embedded NUL.
    const Case cases[] = {
        {L"ab", L"abc"},
        {L"abc", L"abd"},
        {L"", L"a"},
        {L"a", L"b"},
        {String(L"a\0a", 3), String(L"a\0b", 3)},  // past an embedded NUL
        {L"\U00010000", L"\uE000"},                // surrogates order below U+E000
        {L"\uD7FF", L"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(less(c.low, c.high)) << c.high.GetLength();
        EXPECT_FALSE(less(c.high, c.low)) << c.high.GetLength();
    }
    EXPECT_FALSE(Any(String(L"a\0a", 3)) == Any(String(L"a\0b", 3)));
    EXPECT_TRUE(Any(String(L"abc")) == Any(String(L"abc")));
}

TEST(AnyTest, StringValuesShareBlocksAndMoveOutEmpty) {
    String first(L"first");
    String second(L"second");
    Any value(first);
    EXPECT_TRUE(value.IsHeldInPlace());
    // Equal pointers, not just equal text, show that the copy shares the character block.
    EXPECT_EQ(value.Get<String>().GetString(), first.GetString());

    const auto* holder = value.GetHolder();
    value = second;
    EXPECT_EQ(value.GetHolder(), holder);
    EXPECT_EQ(value.Get<String>().GetString(), second.GetString());

    Any moved(std::move(value));
    // The in-place source still holds a String, now an empty one; its block went to the new Any.
    ASSERT_TRUE(value.IsTypeCompatible<String>());
    EXPECT_TRUE(value.Get<String>().IsEmpty());
    EXPECT_EQ(moved.Get<String>().GetString(), second.GetString());

    moved = 2.5;
    EXPECT_TRUE(moved.IsTypeCompatible<double>());
    // Replacing the string by a double gives up one share of the block; second still has its 6
    // characters.
    EXPECT_EQ(second.GetLength(), 6);
}

TEST(AnyTest, DoubleFollowsIeee) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Any a(nan), b(nan), one(1.0);
    EXPECT_FALSE(a == b);
    // NaN is unordered, so neither direction is less.
    EXPECT_FALSE(a.GetHolder()->IsLess(*one.GetHolder()));
    EXPECT_FALSE(one.GetHolder()->IsLess(*a.GetHolder()));
    // The two zeros differ in their sign bit, so a bytewise comparison would fail here.
    EXPECT_TRUE(Any(0.0) == Any(-0.0));
}

TEST(AnyTest, GuidsOrderByTheirBytesInMemory) {
    // Data1 is little-endian in memory: 00000100 starts with byte 00, 00000001 with byte 01.
    using WexoUtils::Guid;
    // The bytes are 00 01 00 00 against 01 00 00 00, so a comes first although 0x100 is the larger
    // number.
    Any a(Guid::Parse(L"00000100-0000-0000-0000-000000000000"));
    Any b(Guid::Parse(L"00000001-0000-0000-0000-000000000000"));
    EXPECT_TRUE(a.GetHolder()->IsLess(*b.GetHolder()));
    EXPECT_FALSE(b.GetHolder()->IsLess(*a.GetHolder()));
    Any platformA(MakeGuid(0x00000100)), platformB(MakeGuid(0x00000001));
    EXPECT_TRUE(platformA.GetHolder()->IsLess(*platformB.GetHolder()));
    // The platform GUID and the library's Guid are different held types.
    EXPECT_FALSE(a == platformA);
}

TEST(AnyTest, EqualMultiLanguageStringsCompareUnequal) {
    const MultiLanguageString text = MakeMls(L"en", L"Hello");
    // The type's own == says equal, so the inequality below comes from how Any treats it.
    ASSERT_TRUE(text == MakeMls(L"en", L"Hello"));
    Any a(text), b(text);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == a);
    EXPECT_EQ(a.Get<MultiLanguageString>().GetLangString(L"en"), L"Hello");
}

TEST(AnyTest, SwapExchangesInPlaceAndHeapValues) {
    Any small(5);
    Any large(MakeGuid(9));
    small.Swap(large);
    EXPECT_FALSE(small.IsHeldInPlace());
    EXPECT_TRUE(large.IsHeldInPlace());
    EXPECT_EQ(large.Get<int>(), 5);
    EXPECT_TRUE(small == Any(MakeGuid(9)));

    Any empty;
    // The chain relies on Swap returning its own object. The first call puts 5 into empty and
    // leaves large empty; the second trades that 5 for the GUID in small.
    empty.Swap(large).Swap(small);
    EXPECT_EQ(small.Get<int>(), 5);
    EXPECT_TRUE(large.IsEmpty());
}

TEST(AnyTest, InPlaceValuesAllocateNothing) {
    if (!WexoTest::kCountsAllocations) GTEST_SKIP() << "allocations are not counted in this build";
    // Each count is stored before the first EXPECT runs, so allocations made by the assertions
    // stay out of the differences.
    const std::size_t start = Allocations();
    Any a(1.5);
    Any b(a);
    b = 2.5;
    b = 7;
    a.Swap(b);
    const std::size_t inPlace = Allocations();
    Any g(MakeGuid(1));
    const std::size_t oneGuid = Allocations();
    Any h(g);
    const std::size_t twoGuids = Allocations();
    h = g;  // same type: the holder is reused
    // Moving a heap value hands over its holder, so the count must not rise.
    Any taken(std::move(h));
    const std::size_t afterReuse = Allocations();

    EXPECT_EQ(inPlace, start);
    EXPECT_EQ(oneGuid, inPlace + 1);
    EXPECT_EQ(twoGuids, oneGuid + 1);
    EXPECT_EQ(afterReuse, twoGuids);
}

}  // namespace
