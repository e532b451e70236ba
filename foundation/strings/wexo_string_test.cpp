/*
 * Checks the string class through what a caller can observe and through its block header: text,
 * length, capacity, which block a string uses and how many references that block has. Tables of
 * cases and short sequences compare contents through Text, while IsNil, HeaderOf and RefCount tell
 * a shared block from a private one and the library's nil block from an empty block of a string's
 * own. A second manager, reached through Other, supplies blocks the library's manager did not
 * make, so copying across managers can be told from sharing. The memory-limit test runs in a child
 * process and the overflow checks are death tests, so neither ends the test run. The test that
 * changes the collation locale puts it back, since that state belongs to the whole process.
 */
#include "foundation/strings/wexo_string.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/codepage.h"
#include "tests/child_process.h"
#include "tests/string_test_access.h"
#include "tests/text_helpers.h"

using WexoPlatform::CompareCase;
using WexoPlatform::WexoStringT;
using WexoPlatform::WexoStringViewT;
using WexoTest::HeaderOf;
using WexoTest::LibraryNil;
using WexoTest::OtherManager;
using WexoTest::RefCount;

namespace {

using WString = WexoStringT<wchar_t>;
using AString = WexoStringT<char>;

// Takes the count from GetLength() instead of stopping at the first NUL, so a three-character text
// with a NUL in the middle compares as three characters. A comparison through GetString() alone
// would also accept a text cut short at that NUL.
template <typename T>
std::basic_string<T> Text(const WexoStringT<T>& s) {
    return std::basic_string<T>(s.GetString(), s.GetLength());
}

// Compares block addresses, not lengths. An empty string that owns a block of capacity 0 answers
// false here although its text equals that of a nil string, and many tests below depend on that
// difference.
template <typename T>
bool IsNil(const WexoStringT<T>& s) {
    return HeaderOf(s) == LibraryNil();
}

// The static is built on first use and lives until the process exits, so it outlasts the strings
// local to the tests, whose headers point back to it. Its nil block is shared by the tests that
// use it, so a test should compare that block's count with a value read earlier, not with a fixed
// number.
OtherManager& Other() {
    static OtherManager manager;
    return manager;
}

}  // namespace

// The capacity column pins exact allocation: "abc" gets 3, and a view of two characters over
// "abcd" gets 2. A null pointer, an empty text and a count of 0 or less all end in the nil block,
// not in an error.
TEST(WexoString, ConstructionCases) {
    // There is no terminator after the last element. The constructor without a count can still
    // take the array because it stops at the NUL in index 1; the other one is told to read exactly
    // 3.
    const wchar_t withNul[] = {L'a', L'\0', L'b'};
    struct Case {
        const char* name;
        WString s;
        std::wstring text;
        int32_t capacity;
        bool nil;
    } cases[] = {
        {"default", WString(), L"", 0, true},
        {"null pointer", WString(static_cast<const wchar_t*>(nullptr)), L"", 0, true},
        {"empty literal", WString(L""), L"", 0, true},
        {"pointer", WString(L"abc"), L"abc", 3, false},
        {"count with NUL", WString(withNul, 3), std::wstring(withNul, 3), 3, false},
        {"pointer stops at NUL", WString(withNul), L"a", 1, false},
        {"count 0", WString(L"abc", 0), L"", 0, true},
        {"negative count", WString(L"abc", -4), L"", 0, true},
        {"view", WString(WexoStringViewT<wchar_t>(L"abcd", 2)), L"ab", 2, false},
        {"empty view", WString(WexoStringViewT<wchar_t>()), L"", 0, true},
        {"char x count", WString(L'x', 3), L"xxx", 3, false},
        {"char x 0", WString(L'x', 0), L"", 0, true},
        {"char x -1", WString(L'x', -1), L"", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.s), c.text);
        EXPECT_EQ(c.s.GetAllocLength(), c.capacity);
        EXPECT_EQ(IsNil(c.s), c.nil);
        // Reading at index GetLength() stays inside the block, which holds capacity + 1
        // characters. This covers the nil block too, where length 0 makes index 0 the terminator.
        EXPECT_EQ(c.s.GetString()[c.s.GetLength()], L'\0');
    }
}

// The counted constructor keeps all three characters and the scanning one stops after the first,
// as in the wide cases above.
TEST(WexoString, NarrowEmbeddedNul) {
    const char abc[] = {'a', '\0', 'b'};
    AString counted(abc, 3), scanned(abc);
    EXPECT_EQ(counted.GetLength(), 3);
    EXPECT_EQ(Text(counted), std::string(abc, 3));
    EXPECT_EQ(scanned.GetLength(), 1);
    EXPECT_TRUE(IsNil(AString(static_cast<const char*>(nullptr))));
}

// The characters start directly after the header, so equal headers mean equal character addresses.
// The terminator there must read as zero both as a char and as a wchar_t.
TEST(WexoString, OneNilBlockServesBothWidths) {
    WString w;
    AString a;
    EXPECT_EQ(HeaderOf(w), HeaderOf(a));
    EXPECT_EQ(static_cast<const void*>(w.GetString()), static_cast<const void*>(a.GetString()));
}

// Empty results share the nil block; conversions and writes to a shared block never do.
TEST(WexoString, EmptyResultsNilOrOwnBlock) {
    using Change = void (*)(WString&);
    // Each row applies change to a string made from start; nil says which of the two kinds of
    // empty result must come out. A change of kind is visible to callers through the block
    // address, so a shortcut for empty text inside a member can break a row even though the text
    // stays right.
    struct Case {
        const char* name;
        const wchar_t* start;
        Change change;
        bool nil;
    } cases[] = {
        {"SetString count 0", L"ab", [](WString& s) { s.SetString(L"ab", 0); }, true},
        {"SetString count < 0", L"ab", [](WString& s) { s.SetString(L"ab", -3); }, true},
        {"SetString empty view", L"ab", [](WString& s) { s.SetString(WexoStringViewT<wchar_t>()); },
         true},
        {"operator= empty", L"ab", [](WString& s) { s = L""; }, true},
        {"Empty", L"ab", [](WString& s) { s.Empty(); }, true},
        {"Right(0)", L"ab", [](WString& s) { s = s.Right(0); }, true},
        {"Mid empty range", L"ab", [](WString& s) { s = s.Mid(1, 0); }, true},
        {"SpanIncluding none", L"ab", [](WString& s) { s = s.SpanIncluding(L"x"); }, true},
        {"SpanExcluding first", L"ab", [](WString& s) { s = s.SpanExcluding(L"a"); }, true},
        {"view ToString", L"ab",
         [](WString& s) { s = WexoStringViewT<wchar_t>(s).Left(0).ToString(); }, true},
        {"Truncate(0) on empty", L"", [](WString& s) { s.Truncate(0); }, false},
        {"MakeUpper on empty", L"", [](WString& s) { s.MakeUpper(); }, false},
        {"TrimRight() on empty", L"", [](WString& s) { s.TrimRight(); }, false},
        {"from empty narrow", L"", [](WString& s) { s = WString(AString()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WString s(c.start);
        c.change(s);
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(IsNil(s), c.nil);
        if (!c.nil) {
            // Capacity 0 shows that the string's own block has room for the terminator and nothing
            // more.
            EXPECT_EQ(s.GetAllocLength(), 0);
        }
    }
    // A narrow string from a VARIANT converts its text: a block of its own even when empty.
    VARIANT empty;
    // VariantInit sets the type to VT_EMPTY, which converts to an empty text. The wide string made
    // from the same value below ends in the nil block, the narrow one does not.
    VariantInit(&empty);
    AString narrow(empty);
    EXPECT_EQ(narrow.GetLength(), 0);
    EXPECT_FALSE(IsNil(narrow));
    EXPECT_TRUE(IsNil(WString(empty)));
}

// A full block grows by half its capacity, rounded down, and by at least one: 1 to 2, 2 to 3, 3 to
// 4, 4 + 2 = 6, 6 + 3 = 9.
TEST(WexoString, AppendCharGrowsByHalf) {
    WString s(L"a");
    std::vector<int32_t> capacities{s.GetAllocLength()};
    for (int i = 0; i < 6; ++i) {
        s.AppendChar(L'b');
        // Records changes of capacity, not appends. The append that brings the length to 6 fits
        // the block of 6 and adds no entry, which is why six appends give five new values.
        if (capacities.back() != s.GetAllocLength()) capacities.push_back(s.GetAllocLength());
    }
    EXPECT_THAT(capacities, testing::ElementsAre(1, 2, 3, 4, 6, 9));
    while (s.GetAllocLength() == 9) s.AppendChar(L'c');
    // The loop above ends with the append that no longer fits in 9, and 9 + 4 = 13.
    EXPECT_EQ(s.GetAllocLength(), 13);
}

// The two ways of appending treat spare room differently. Append ends with a block of exactly the
// combined length, 2 + 1 = 3, and gives up the reserved 100; AppendChar, reached through += with a
// character, writes into the reserve. Code that reserves room and then appends pieces of text
// keeps no benefit from the reserve.
TEST(WexoString, AppendKeepsExactCapacityButAppendCharUsesReserve) {
    WString appended(L"ab"), added(L"ab");
    appended.Preallocate(100);
    added.Preallocate(100);
    EXPECT_EQ(appended.GetAllocLength(), 100);
    appended.Append(L"c", 1);
    added += L'c';
    EXPECT_EQ(Text(appended), L"abc");
    EXPECT_EQ(appended.GetAllocLength(), 3);
    EXPECT_EQ(Text(added), L"abc");
    EXPECT_EQ(added.GetAllocLength(), 100);
    // An empty string gives its reserve up as well.
    WString reserved;
    reserved.Preallocate(100);
    reserved.Append(L"xy", 2);
    EXPECT_EQ(Text(reserved), L"xy");
    EXPECT_EQ(reserved.GetAllocLength(), 2);
}

// The pieces add up to "xy", "z", "1", "!" and a NUL, six characters in all. The view contributes
// one character of "12" because its count is 1; the null pointer and the counts 0 and -3
// contribute nothing.
TEST(WexoString, AppendForms) {
    WString s;
    s.Append(L"xy", 2);  // empty: a new exact block
    EXPECT_EQ(s.GetAllocLength(), 2);
    s += WString(L"z");
    s += WexoStringViewT<wchar_t>(L"12", 1);
    s += L"!";
    s += static_cast<const wchar_t*>(nullptr);
    s.Append(L"ignored", 0);
    s.Append(L"ignored", -3);
    // A NUL appended as a character counts towards the length like any other, so the expected text
    // is built with an explicit 6.
    s.AppendChar(L'\0');
    EXPECT_EQ(Text(s), std::wstring(L"xyz1!\0", 6));
}

// The source lies inside the block that the append replaces. Its characters have to be copied
// before the old block is released, or the second half would be read from freed memory.
TEST(WexoString, SelfAppend) {
    WString s(L"abc");
    s.Append(s.GetString(), s.GetLength());
    EXPECT_EQ(Text(s), L"abcabc");
    s += s;
    EXPECT_EQ(Text(s), L"abcabcabcabc");
    AString a("xy");
    // A source that starts in the middle of the string's own text: the one character at index 1 is
    // "y", giving "xyy".
    a.Append(a.GetString() + 1, 1);
    EXPECT_EQ(Text(a), "xyy");
}

// Follows the count on one block: assigning gives 2, copy construction 3. The append on second
// then moves it to a private block and drops its reference, leaving first and third with 2.
TEST(WexoString, CopySharesAndWriteUnshares) {
    WString first(L"abc");
    WString second;
    second = first;
    EXPECT_EQ(first.GetString(), second.GetString());
    EXPECT_EQ(RefCount(first), 2);
    WString third(first);
    EXPECT_EQ(RefCount(first), 3);
    second.AppendChar(L'd');
    EXPECT_NE(first.GetString(), second.GetString());
    EXPECT_EQ(Text(first), L"abc");
    EXPECT_EQ(Text(second), L"abcd");
    EXPECT_EQ(RefCount(first), 2);
}

// A move hands over the block itself, so the character pointer stays the same and the count ends
// at 1. The source falls back to the nil block and remains a valid empty string.
TEST(WexoString, MoveLeavesLibraryNil) {
    WString source(L"abc");
    const wchar_t* chars = source.GetString();
    WString target(std::move(source));
    EXPECT_EQ(target.GetString(), chars);
    EXPECT_TRUE(IsNil(source));
    WString assigned;
    assigned = std::move(target);
    EXPECT_EQ(assigned.GetString(), chars);
    EXPECT_TRUE(IsNil(target));
    EXPECT_EQ(RefCount(assigned), 1);
}

TEST(WexoString, SelfAssignmentChangesNothing) {
    WString s(L"abc");
    const wchar_t* chars = s.GetString();
    // Names the same object, so both the copy and the move assignment get their own target as the
    // source. Releasing the old block before taking the new one would free the text here, since
    // this string holds the last reference.
    WString& alias = s;
    s = alias;
    s = std::move(alias);
    EXPECT_EQ(s.GetString(), chars);
    EXPECT_EQ(RefCount(s), 1);
    EXPECT_EQ(Text(s), L"abc");
}

// The assigned pointer lies in the block the assignment is about to give up. From "abcdef", offset
// 2 leaves "cdef"; then offset 1 with count 2 leaves "de".
TEST(WexoString, AssignFromOwnCharacters) {
    WString s(L"abcdef");
    s = s.GetString() + 2;
    EXPECT_EQ(Text(s), L"cdef");
    s.SetString(s.GetString() + 1, 2);
    EXPECT_EQ(Text(s), L"de");
    s = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(IsNil(s));
}

// A block is shared between two strings of the same manager; when the managers differ, the text is
// copied into a block of the library's manager. The steps depend on each other: foreign is read by
// several copies before the move takes its text away.
TEST(WexoString, CopiesBetweenManagers) {
    OtherManager& other = Other();
    // Read before the scope below opens. When that scope has closed, its strings are gone, so an
    // unequal count at the end means that a reference on the other manager's nil block was kept or
    // dropped once too often.
    int32_t otherNilRefs = other.Nil()->refCount.load();
    {
        WString foreign = other.Make<wchar_t>(L"xyz", 3);
        EXPECT_EQ(HeaderOf(foreign)->manager, &other);

        WString copied(foreign);  // another manager's block is copied, never shared
        EXPECT_NE(copied.GetString(), foreign.GetString());
        EXPECT_EQ(HeaderOf(copied)->manager, &WexoPlatform::details::StringManager::Instance());
        EXPECT_EQ(Text(copied), L"xyz");
        EXPECT_EQ(RefCount(foreign), 1);

        WString assigned(L"old");
        assigned = foreign;
        EXPECT_NE(assigned.GetString(), foreign.GetString());
        EXPECT_EQ(Text(assigned), L"xyz");

        WString foreignNil = other.MakeNil<wchar_t>();
        WString fromEmpty(L"old");
        fromEmpty = foreignNil;  // different managers, empty source: the library's nil
        EXPECT_TRUE(IsNil(fromEmpty));
        // Contrast with the assignment just above: the same empty source gives the nil block when
        // assigned and an own block of capacity 0 when copy constructed.
        WString copyOfEmpty(foreignNil);  // the copy constructor always allocates here
        EXPECT_FALSE(IsNil(copyOfEmpty));
        EXPECT_EQ(copyOfEmpty.GetAllocLength(), 0);

        // Move from another manager's block: copied, source gets its own manager's nil.
        WString moved(L"mine");
        moved = std::move(foreign);
        EXPECT_EQ(Text(moved), L"xyz");
        EXPECT_EQ(HeaderOf(moved)->manager, &WexoPlatform::details::StringManager::Instance());
        EXPECT_EQ(HeaderOf(foreign), other.Nil());

        // Same other manager on both sides: shared.
        WString a = other.Make<wchar_t>(L"pq", 2);
        WString b = other.Make<wchar_t>(L"rs", 2);
        // Drops the block of "rs" and joins that of "pq". The manager need not be the library's
        // for sharing, just the same on both sides.
        b = a;
        EXPECT_EQ(a.GetString(), b.GetString());
        EXPECT_EQ(RefCount(a), 2);
        // A modification gives a private block of the library's manager.
        b.AppendChar(L't');
        EXPECT_EQ(HeaderOf(b)->manager, &WexoPlatform::details::StringManager::Instance());
        EXPECT_EQ(Text(a), L"pq");
        // A whole-string slice of another manager's block is a copy.
        WString left = a.Left(10);
        EXPECT_NE(left.GetString(), a.GetString());
    }
    EXPECT_EQ(other.Nil()->refCount.load(), otherNilRefs);
}

TEST(WexoString, WidthConversions) {
    // U+1F600 and U+00E9: four and two UTF-8 bytes.
    WString wide(L"a\U0001F600\u00e9");
    AString narrow(wide);
    EXPECT_EQ(Text(narrow), "a\xF0\x9F\x98\x80\xC3\xA9");
    // One byte for 'a', four for U+1F600 and two for U+00E9 make 7, so the converted block is
    // sized exactly.
    EXPECT_EQ(narrow.GetAllocLength(), 7);
    WString back(narrow);
    EXPECT_EQ(Text(back), L"a\U0001F600\u00e9");

    // Embedded NULs convert too.
    const wchar_t withNul[] = {L'x', L'\0', L'y'};
    // The length of the source decides how much is converted, so the character after the NUL
    // survives.
    EXPECT_EQ(Text(AString(WString(withNul, 3))), std::string("x\0y", 3));

    // Empty sources give a block of their own with capacity 0.
    AString empty{WString()};
    EXPECT_FALSE(IsNil(empty));
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetAllocLength(), 0);

    // Moving converts and leaves the source empty.
    WString source(L"moved");
    AString fromMove(std::move(source));
    EXPECT_EQ(Text(fromMove), "moved");
    EXPECT_TRUE(IsNil(source));

    // Invalid UTF-8 reads as U+FFFD.
    EXPECT_EQ(Text(WString(AString("a\xFF"
                                   "b"))),
              L"a\uFFFDb");
}

// Both conversions must run while cp is in scope, because the narrow bytes have a meaning only
// under the code page that produced them. U+00E9 becomes E9 and U+20AC becomes 80; U+4E00 has no
// code in 1252 and becomes '?'. The loss is permanent: converting back gives '?' again.
TEST(WexoString, WidthConversionFollowsAnsiCodePage) {
    WexoTest::ScopedAnsiCodePage cp(1252);
    AString narrow(WString(L"\u00e9\u20ac\u4e00"));
    EXPECT_EQ(Text(narrow), "\xE9\x80?");
    EXPECT_EQ(Text(WString(narrow)), L"\u00e9\u20ac?");
}

// Runs one set of values through construction, assignment and +=. A number becomes its decimal
// text; VT_NULL has no text, and the outcome then depends on the operation: construction and
// assignment give the nil block, while += keeps the old text.
TEST(WexoString, FromVariant) {
    VARIANT i4;
    VariantInit(&i4);
    i4.vt = VT_I4;
    i4.lVal = 42;
    EXPECT_EQ(Text(WString(i4)), L"42");
    EXPECT_EQ(Text(AString(i4)), "42");

    VARIANT empty;
    VariantInit(&empty);
    EXPECT_TRUE(IsNil(WString(empty)));
    AString narrowEmpty(empty);  // a narrow text is converted: a block of its own
    EXPECT_EQ(narrowEmpty.GetLength(), 0);

    const wchar_t withNul[] = {L'a', L'b', L'\0', L'c'};
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // The BSTR carries the length 4 with a NUL at index 2, but the string takes the text up to
    // that NUL, so both widths give "ab".
    text.bstrVal = SysAllocStringLen(withNul, 4);
    EXPECT_EQ(Text(WString(text)), L"ab");
    EXPECT_EQ(Text(AString(text)), "ab");

    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    EXPECT_TRUE(IsNil(WString(null)));

    WString s(L"x");
    s += i4;
    s += null;  // fails: unchanged
    EXPECT_EQ(Text(s), L"x42");
    s = text;
    EXPECT_EQ(Text(s), L"ab");
    s = null;
    EXPECT_TRUE(IsNil(s));
    // Frees the BSTR held by text. The other values here hold a number or nothing, so they own no
    // memory to release.
    VariantClear(&text);
}

// The caller owns the BSTR it gets from AllocSysString or finds in the target of SetSysString, and
// frees it with SysFreeString. The length is read with SysStringLen because the text may contain
// NULs.
TEST(WexoString, BstrOutput) {
    // The array has three elements, U+1F600 among them as a single one, so this test relies on a
    // wchar_t wide enough to hold it.
    const wchar_t withNul[] = {L'a', L'\0', L'\U0001F600'};
    WString wide(withNul, 3);
    BSTR b = wide.AllocSysString();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(std::wstring(b, 3), std::wstring(withNul, 3));
    WString(L"longer text").SetSysString(&b);
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), L"longer text");
    SysFreeString(b);

    AString narrow("\xC3\xA9t\xC3\xA9");
    b = narrow.AllocSysString();
    // Five UTF-8 bytes become three characters: the two letters outside ASCII take two bytes each.
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), L"\u00e9t\u00e9");
    AString("ab").SetSysString(&b);
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), L"ab");
    SysFreeString(b);

    // A null BSTR is a valid starting value for the target. The return value is the same pointer
    // as the one stored, so a caller may use either but must free it once.
    BSTR fresh = nullptr;
    EXPECT_EQ(AString("xy").SetSysString(&fresh), fresh);
    EXPECT_EQ(std::wstring(fresh, SysStringLen(fresh)), L"xy");
    SysFreeString(fresh);
    fresh = nullptr;
    WString(L"z").SetSysString(&fresh);
    EXPECT_EQ(std::wstring(fresh), L"z");
    SysFreeString(fresh);

    // An empty text still gives a BSTR, of length 0, so a caller can tell it from the null that
    // stands for failure.
    BSTR empty = AString().AllocSysString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

// Eight threads add and drop references on one block at the same time. Each thread works on
// strings of its own and just reads shared, so the reference count is the part of the block that
// they all change.
TEST(WexoString, CopyAndDropAcrossThreads) {
    WString shared(L"shared text");
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                WString copy(shared);
                WString other;
                other = copy;
                // Threads 0 to 6 write in one round out of seven; i % 7 never reaches 7, so the
                // last thread just copies and drops. The write has to leave the common block
                // alone, since the other threads are reading it.
                if (i % 7 == t) other.AppendChar(L'!');  // unshares privately
                WString moved(std::move(copy));
                // "shared text" has 11 characters, and the '!' goes to other, not to the moved
                // copy. The flag is atomic because several threads may set it.
                if (moved.GetLength() != 11) wrong = true;
            }
        });
    }
    // Joining comes before the checks: the count can be expected to be 1 once the threads' strings
    // are destroyed, and the threads refer to shared and wrong by reference.
    for (auto& th : threads) th.join();
    EXPECT_FALSE(wrong);
    EXPECT_EQ(RefCount(shared), 1);
    EXPECT_EQ(Text(shared), L"shared text");
}

TEST(WexoStringMembers, DeleteAndInsert) {
    // a is the position or the count, depending on op. b is the count for Delete and the character
    // code for op 4, and is not used by the rest. result also differs by op: Delete and Insert
    // answer the new length, DeleteLeft and DeleteRight the number of characters removed. So "abc"
    // without its first two answers 2 from DeleteLeft, while cutting it to "a" answers 1 from
    // Delete.
    struct Case {
        const wchar_t* start;
        int op;  // 0 Delete, 1 Insert text, 2 DeleteLeft, 3 DeleteRight, 4 Insert char
        int32_t a, b;
        const wchar_t* text;
        const wchar_t* expected;
        int32_t result;
    } cases[] = {
        {L"abc", 0, 1, 100, nullptr, L"a", 1},
        {L"abc", 0, 5, 1, nullptr, L"abc", 3},
        {L"abc", 0, -2, 1, nullptr, L"bc", 2},
        {L"abc", 0, 1, -1, nullptr, L"abc", 3},
        {L"abc", 0, 0, INT32_MAX, nullptr, L"", 0},
        {L"abc", 1, -5, 0, L"x", L"xabc", 4},
        {L"abc", 1, 99, 0, L"x", L"abcx", 4},
        {L"abc", 1, 1, 0, L"", L"abc", 3},
        {L"", 1, 3, 0, L"xy", L"xy", 2},
        {L"abc", 4, 1, L'-', nullptr, L"a-bc", 4},
        {L"abc", 2, 2, 0, nullptr, L"c", 2},
        {L"abc", 2, -1, 0, nullptr, L"abc", 0},
        {L"abc", 2, 10, 0, nullptr, L"", 3},
        {L"abc", 3, 1, 0, nullptr, L"ab", 1},
        {L"abc", 3, 10, 0, nullptr, L"", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " op " << c.op << " " << c.a);
        // Positions and counts out of range are clamped, not refused: Delete(-2, 1) starts at 0
        // and leaves "bc", and Insert at 99 puts the text at the end.
        WString s(c.start);
        int32_t r = 0;
        switch (c.op) {
            case 0:
                r = s.Delete(c.a, c.b);
                break;
            case 1:
                r = s.Insert(c.a, c.text);
                break;
            case 2:
                r = s.DeleteLeft(c.a);
                break;
            case 3:
                r = s.DeleteRight(c.a);
                break;
            case 4:
                r = s.Insert(c.a, static_cast<wchar_t>(c.b));
                break;
        }
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(r, c.result);
    }
    // Text from the string itself is copied before the block moves.
    WString self(L"abc");
    // The argument is a view of the string's own block. "a", then the old "abc", then "bc" make
    // six characters; reading the source after the tail had been shifted would insert wrong text.
    EXPECT_EQ(self.Insert(1, self), 6);
    EXPECT_EQ(Text(self), L"aabcbc");
}

// Matches are taken from left to right without overlap, and inserted text is not searched again:
// "aaaa" holds two matches of "aa", and replacing "ab" by "abab" ends after two. An empty search
// text matches nothing and answers 0.
TEST(WexoStringMembers, ReplaceText) {
    struct Case {
        const wchar_t* start;
        const wchar_t* from;
        const wchar_t* to;
        CompareCase cmp;
        const wchar_t* expected;
        int32_t count;
    } cases[] = {
        {L"aaa", L"a", L"bb", CompareCase::CaseSensitive, L"bbbbbb", 3},
        {L"aaaa", L"aa", L"a", CompareCase::CaseSensitive, L"aa", 2},
        {L"abc", L"", L"x", CompareCase::CaseSensitive, L"abc", 0},
        {L"", L"a", L"x", CompareCase::CaseSensitive, L"", 0},
        {L"aXbxc", L"x", L"", CompareCase::IgnoreCase, L"abc", 2},
        {L"aXbxc", L"x", L"", CompareCase::CaseSensitive, L"aXbc", 1},
        {L"abab", L"ab", L"abab", CompareCase::CaseSensitive, L"abababab", 2},
        {L"hello", L"zz", L"y", CompareCase::CaseSensitive, L"hello", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.from << " -> " << c.to);
        WString s(c.start);
        EXPECT_EQ(s.Replace(c.from, c.to, c.cmp), c.count);
        EXPECT_EQ(Text(s), c.expected);
    }
    // Grows at most once: exact new length.
    WString s(L"a-a-a");
    s.Replace(L"a", L"xyz");
    // Three matches add two characters each, so the length goes from 5 to 11 and the capacity must
    // be 11 as well.
    EXPECT_EQ(s.GetAllocLength(), s.GetLength());
    // Text taken from the string itself is copied first.
    WString self(L"ab");
    // Both arguments point into the block being rewritten. Replacing "a" by "ab" in "ab" gives
    // "abb"; without the copies, the search text and the replacement would change while they are
    // in use.
    self.Replace(WexoStringViewT<wchar_t>(self.GetString(), 1), self);
    EXPECT_EQ(Text(self), L"abb");
}

// Random texts over a small alphabet, so matches sit at both ends, side by side and apart;
// each replacement is checked against building a new string, in both widths of the change.
TEST(WexoStringMembers, ReplaceTextMatchesBuildingANewString) {
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(7);
    // Gives a text of 0 to most characters drawn from three letters, so matches are frequent and
    // empty texts occur.
    auto pick = [&](size_t most) {
        std::wstring text(std::uniform_int_distribution<size_t>(0, most)(random), L'a');
        for (auto& c : text) c = L"abX"[random() % 3];
        return text;
    };
    for (int round = 0; round < 500; ++round) {
        const std::wstring start = pick(24), from = pick(3), to = pick(4);
        // std::wstring::find reports an empty text at the position where the search starts, so the
        // loop below would never move forward. The table in ReplaceText covers an empty search
        // text.
        if (from.empty()) continue;
        std::wstring expected;
        int32_t count = 0;
        size_t in = 0;
        // in marks the end of the last match. Each turn copies the untouched stretch before the
        // next match, then the replacement, and goes on searching in the start text after the
        // match.
        for (size_t at = start.find(from); at != std::wstring::npos; at = start.find(from, in)) {
            expected.append(start, in, at - in).append(to);
            in = at + from.size();
            ++count;
        }
        // Adds what follows the last match. With no match, in is still 0 and this copies the whole
        // text; with a match at the very end it adds nothing.
        expected.append(start, in, std::wstring::npos);
        SCOPED_TRACE(testing::Message() << start << " " << from << " -> " << to);
        // Odd rounds rewrite in place with room to spare; even ones write a shared block.
        WString s(start.c_str()), shared;
        if (round % 2)
            s.Preallocate(64);
        else
            shared = s;
        EXPECT_EQ(s.Replace(from.c_str(), to.c_str()), count);
        EXPECT_EQ(Text(s), expected);
        if (round % 2 == 0) {
            // The second string held a reference during the replacement, so its text shows whether
            // the write went to a private block.
            EXPECT_EQ(Text(shared), start);
        }
    }
}

TEST(WexoStringMembers, ReplaceAndRemoveCharacters) {
    WString s(L"aA");
    EXPECT_EQ(s.Replace(L'a', L'b', CompareCase::IgnoreCase), 2);
    EXPECT_EQ(Text(s), L"bb");
    WString r(L"aAb");
    EXPECT_EQ(r.Remove(L'a', CompareCase::IgnoreCase), 2);
    EXPECT_EQ(Text(r), L"b");
    WString k(L"aAb");
    EXPECT_EQ(k.Remove(L'a'), 1);
    EXPECT_EQ(Text(k), L"Ab");

    // The one-character members fold only for IgnoreCase; the set forms for any value but 0.
    const auto other = static_cast<CompareCase>(2);
    WString chars(L"aAb");
    // With this value the character form compares exactly, so just 'a' goes and "Ab" is left; the
    // replacement of 'A' then gives "xb". In the two trims below, the character form keeps the
    // capital X and the set form removes it.
    EXPECT_EQ(chars.Remove(L'a', other), 1);
    EXPECT_EQ(chars.Replace(L'A', L'x', other), 1);
    EXPECT_EQ(Text(chars), L"xb");
    EXPECT_EQ(Text(WString(L"Xax").Trim(L'x', other)), L"Xa");
    EXPECT_EQ(Text(WString(L"Xax").Trim(L"x", other)), L"a");
}

// s and original start on one block and stay on it throughout, so each step also checks that the
// steps before it left the string shared.
TEST(WexoStringMembers, NothingToChangeLeavesBlockShared) {
    WString original(L"  abc  ");
    WString s(original);
    // Compares pointers, not text: a member that took a private copy and then changed nothing
    // would keep the text equal but fail here.
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(s.GetString(), original.GetString()) << what;
    };
    EXPECT_EQ(s.Replace(L"zz", L"y"), 0);
    unchanged("Replace text");
    // The character is present, but replacing it by itself counts as no change and answers 0.
    EXPECT_EQ(s.Replace(L'a', L'a'), 0);
    unchanged("Replace same char");
    EXPECT_EQ(s.Replace(L'q', L'r'), 0);
    unchanged("Replace absent char");
    EXPECT_EQ(s.Remove(L'q'), 0);
    unchanged("Remove");
    s.Delete(3, 0);
    unchanged("Delete");
    s.Insert(2, L"");
    unchanged("Insert");
    s.TrimLeft(L"q");
    s.TrimRight(L'q');
    unchanged("trim with a set or a char");
    EXPECT_FALSE(s.RemoveLeft(L"q"));
    EXPECT_FALSE(s.RemoveRight(L""));
    unchanged("RemoveLeft/Right");
    WString left(L"abc");
    WString leftCopy(left);
    // Nothing to trim on the left keeps the block shared, unlike TrimRight() without an argument
    // below.
    leftCopy.TrimLeft();
    EXPECT_EQ(leftCopy.GetString(), left.GetString());
    // TrimRight without argument always takes a private block.
    leftCopy.TrimRight();
    EXPECT_NE(leftCopy.GetString(), left.GetString());
}

// An empty prefix or one longer than the text answers false and removes nothing, so a true answer
// means that the text became shorter.
TEST(WexoStringMembers, RemovePrefixAndSuffix) {
    WString s(L"abc");
    EXPECT_FALSE(s.RemoveLeft(L""));
    EXPECT_TRUE(s.RemoveLeft(L"ab"));
    EXPECT_EQ(Text(s), L"c");
    WString t(L"bcd");
    EXPECT_FALSE(t.RemoveRight(L"abcd"));
    EXPECT_TRUE(t.RemoveRight(L"CD", CompareCase::IgnoreCase));
    EXPECT_EQ(Text(t), L"b");
}

// A slice that covers the whole text shares the block, an empty one is nil, and one in between
// gets a copy of its part.
TEST(WexoStringMembers, SubStrings) {
    WString s(L"abc");
    EXPECT_TRUE(IsNil(s.Left(-1)));
    EXPECT_EQ(s.Right(10).GetString(), s.GetString());
    EXPECT_EQ(s.Left(3).GetString(), s.GetString());
    EXPECT_EQ(s.Mid(0).GetString(), s.GetString());
    EXPECT_TRUE(IsNil(s.Mid(3)));
    EXPECT_TRUE(IsNil(s.Mid(7, 2)));
    EXPECT_EQ(Text(s.Left(2)), L"ab");
    EXPECT_EQ(Text(s.Right(2)), L"bc");
    EXPECT_EQ(Text(s.Mid(1, 1)), L"b");
    // A negative start becomes 0 without shortening the count: Mid(-2, 2) gives "ab", not an empty
    // text.
    EXPECT_EQ(Text(s.Mid(-2, 2)), L"ab");
    // 1 + INT32_MAX does not fit in 32 bits, so the count has to be cut to the two characters that
    // remain before it is added to the start.
    EXPECT_EQ(Text(s.Mid(1, INT32_MAX)), L"bc");
    EXPECT_EQ(Text(s.Mid(INT32_MIN)), L"abc");
    EXPECT_EQ(Text(s.SpanIncluding(L"ba")), L"ab");
    EXPECT_TRUE(IsNil(s.SpanIncluding(L"")));
    // An empty set gives an empty result here too, not the whole text that "no excluded character"
    // might suggest.
    EXPECT_TRUE(IsNil(s.SpanExcluding(L"")));
    EXPECT_EQ(Text(s.SpanExcluding(L"c")), L"ab");

    WString list(L"  a,,b ");
    // Tokenize carries its state in pos, which starts at 0 and is passed back unchanged. In "
    // a,,b " the first call skips two blanks, takes "a" and stops after the comma at index 3,
    // giving 4; the second skips the comma at 4, takes "b" and gives 7. The third finds no token
    // and answers -1.
    int32_t pos = 0;
    std::vector<std::wstring> tokens;
    std::vector<int32_t> positions;
    for (;;) {
        WString token = list.Tokenize(L" ,", pos);
        positions.push_back(pos);
        // The end is told by the negative position; the token returned with it is nil. Runs of
        // delimiters produce no empty tokens, so the two commas in a row do not show up in the
        // result.
        if (pos < 0) {
            EXPECT_TRUE(IsNil(token));
            break;
        }
        tokens.push_back(Text(token));
    }
    EXPECT_THAT(tokens, testing::ElementsAre(L"a", L"b"));
    EXPECT_THAT(positions, testing::ElementsAre(4, 7, -1));
}

TEST(WexoStringMembers, Trimming) {
    // TrimRight with a set treats the text as ending at its first NUL: "cd" is dropped with the
    // NUL, and then the blank before it is trimmed, leaving "ab".
    const wchar_t abNulCd[] = {L'a', L'b', L' ', L'\0', L'c', L'd'};
    // Trimming on the left stops at a NUL, and asking for NUL itself removes nothing. The second
    // use skips the blank and starts at the NUL, with 3 characters left.
    const wchar_t blankNulAb[] = {L' ', L'\0', L'a', L'b'};
    struct Case {
        const char* name;
        WString s;
        int op;  // 0 TrimRight(), 1 TrimRight(" "), 2 TrimLeft(" "), 3 TrimLeft(NUL),
                 // 4 Trim('X', ignore case), 5 Trim(), 6 TrimLeft()
        std::wstring expected;
    } cases[] = {
        {"TrimRight ws", WString(L"ab \t"), 0, L"ab"},
        {"TrimRight ws all", WString(L"ab \t\r\n"), 0, L"ab"},
        {"TrimRight set drops after NUL", WString(abNulCd, 6), 1, L"ab"},
        {"TrimLeft set stops at NUL", WString(blankNulAb, 4), 2, std::wstring(L"\0ab", 3)},
        {"TrimLeft NUL removes nothing", WString(blankNulAb + 1, 3), 3, std::wstring(L"\0ab", 3)},
        {"Trim char ignore case", WString(L"xxaxx"), 4, L"a"},
        {"Trim ws", WString(L" \t a b \n"), 5, L"a b"},
        {"TrimLeft ws", WString(L"\r\nab "), 6, L"ab "},
        {"Trim empty", WString(), 5, L""},
        {"TrimRight set on all-set", WString(L"   "), 1, L""},
    };
    // The rows are taken by plain reference because the trims change the string stored in the row.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.op) {
            case 0:
                c.s.TrimRight();
                break;
            case 1:
                c.s.TrimRight(L" ");
                break;
            case 2:
                c.s.TrimLeft(L" ");
                break;
            case 3:
                c.s.TrimLeft(L'\0');
                break;
            case 4:
                c.s.Trim(L'X', CompareCase::IgnoreCase);
                break;
            case 5:
                c.s.Trim();
                break;
            case 6:
                c.s.TrimLeft();
                break;
        }
        EXPECT_EQ(Text(c.s), c.expected);
    }
    // TrimRight on an empty string takes a block of capacity 0 of its own.
    WString empty;
    empty.TrimRight();
    EXPECT_FALSE(IsNil(empty));
    EXPECT_EQ(empty.GetAllocLength(), 0);
}

TEST(WexoStringMembers, CaseAndOrder) {
    const char aNulB[] = {'a', '\0', 'b'};
    AString s(aNulB, 3);
    // Case conversion ends at the first NUL, so 'b' stays as it is while the length remains 3.
    s.MakeUpper();
    EXPECT_EQ(Text(s), std::string("A\0b", 3));
    WString w(L"Hello \u00e9!");
    w.MakeLower();
    EXPECT_EQ(Text(w), L"hello \u00e9!");  // ASCII letters only
    w.MakeUpper();
    EXPECT_EQ(Text(w), L"HELLO \u00e9!");
    w.MakeReverse();
    EXPECT_EQ(Text(w), L"!\u00e9 OLLEH");
}

TEST(WexoStringMembers, Comparing) {
    EXPECT_EQ(WString(L"abc").CompareNoCase(L"ABC"), 0);
    EXPECT_LT(WString(L"abc").Compare(L"abd"), 0);
    EXPECT_GT(WString(L"abc").Compare(L"ab"), 0);
    // Wide order compares code values: 'a' is 0x61 and 'B' is 0x42, so the lower-case letter comes
    // later.
    EXPECT_EQ(WString(L"a").Collate(L"B"), 1);
    EXPECT_EQ(WString(L"B").Collate(L"a"), -1);
    EXPECT_EQ(WString(L"x").Collate(L"x"), 0);
    // Beyond the BMP, wide order follows UTF-16: U+10000 sorts below U+E000.
    EXPECT_LT(WString(L"\U00010000").Collate(L"\ue000"), 0);
    // In UTF-16, U+10000 starts with the unit D800. That lies below FFFF and E000 but above D7FF,
    // although the code point itself is larger than all three.
    EXPECT_LT(WString(L"\U00010000").Compare(L"\uffff"), 0);
    EXPECT_GT(WString(L"\U00010000").Compare(L"\ud7ff"), 0);
    EXPECT_EQ(WString(L"aBc").CollateNoCase(L"ABC"), 0);
    // Folding goes to lower case, so '_' sorts below the letters.
    EXPECT_LT(AString("_").CollateNoCase("A"), 0);
    EXPECT_LT(WString(L"_").CompareNoCase(L"A"), 0);
    EXPECT_LT(AString("_").Collate("a"), 0);  // "C" locale: byte order
    EXPECT_TRUE(WString(L"abc") == L"abc");
    EXPECT_TRUE(WString(L"abc") == WString(L"abc"));
    EXPECT_TRUE(WString(L"abc") != L"abd");
    EXPECT_TRUE(WString(L"abc") < WString(L"abd"));
    EXPECT_TRUE(WString(L"ABC").StartsWith(L"ab", CompareCase::IgnoreCase));
    EXPECT_TRUE(WString(L"ABC").EndsWith(L""));
    EXPECT_FALSE(WString(L"abc").StartsWith(L"abcd"));
    EXPECT_EQ(WString(L"abca").ReverseFind(L'a'), 3);
    // The search starts at index 2, and the match at index 1 lies before it.
    EXPECT_EQ(WString(L"abc").Find(L"bc", 2), -1);
    EXPECT_TRUE(WString(L"abc").Contains(L'c'));
}

TEST(WexoStringMembers, NarrowCollateFollowsTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    std::string saved = std::setlocale(LC_COLLATE, nullptr);
    // When setlocale fails it leaves the locale as it was, so the test can be skipped here without
    // restoring anything.
    if (!std::setlocale(LC_COLLATE, "en_US.UTF-8")) GTEST_SKIP() << "no en_US.UTF-8 locale here";
    int dictionary = AString("a").Collate("B");
    // Taken while the dictionary order is still active; after the switch to "C" it would not show
    // that wide collation ignores the locale.
    int ordinal = WString(L"a").Collate(L"B");
    std::setlocale(LC_COLLATE, "C");
    int bytes = AString("a").Collate("B");
    // The locale is restored before the checks. Comparing above expects byte order from narrow
    // Collate and would depend on the order of the tests otherwise.
    std::setlocale(LC_COLLATE, saved.c_str());
    EXPECT_LT(dictionary, 0);  // letters before case
    EXPECT_GT(bytes, 0);       // 'a' (0x61) after 'B' (0x42)
    EXPECT_EQ(ordinal, 1);     // wide stays ordinal whatever the locale
}

TEST(WexoStringMembers, BufferAccess) {
    WString s;
    wchar_t* buffer = s.GetBuffer(10);
    EXPECT_GE(s.GetAllocLength(), 10);
    buffer[0] = L'h';
    buffer[1] = L'i';
    buffer[2] = L'\0';
    // Writing through the buffer does not change the stored length. -1 asks ReleaseBuffer to find
    // it by looking for the NUL, here at index 2, so the text is "hi".
    s.ReleaseBuffer(-1);
    EXPECT_EQ(Text(s), L"hi");
    AString a;
    std::strcpy(a.GetBuffer(10), "hi");
    a.ReleaseBuffer();
    EXPECT_EQ(Text(a), "hi");
    EXPECT_GE(a.GetAllocLength(), 10);

    // No NUL within the capacity: the length stops at the capacity.
    WString full;
    wchar_t* b = full.GetBuffer(3);
    // Fills all capacity + 1 characters, the terminator's place included. ReleaseBuffer then finds
    // no NUL, has to stop at the capacity and must write the terminator back.
    std::fill_n(b, full.GetAllocLength() + 1, L'z');
    full.ReleaseBuffer();
    EXPECT_EQ(full.GetLength(), full.GetAllocLength());
    EXPECT_EQ(full.GetString()[full.GetLength()], L'\0');

    WString t(L"abcdef");
    t.Truncate(2);
    EXPECT_EQ(Text(t), L"ab");
    t.Truncate(-5);
    EXPECT_EQ(Text(t), L"");
    t = L"abc";
    t.Truncate(50);  // clamped to the length
    EXPECT_EQ(Text(t), L"abc");

    WString g;
    // Sets the length at once, so after all three characters are written the text is complete
    // without a call to ReleaseBuffer.
    wchar_t* p = g.GetBufferSetLength(3);
    p[0] = L'x', p[1] = L'y', p[2] = L'z';
    EXPECT_EQ(Text(g), L"xyz");
    g.ReleaseBufferSetLength(100);  // clamped to the capacity
    EXPECT_LE(g.GetLength(), g.GetAllocLength());
    g.ReleaseBufferSetLength(1);
    EXPECT_EQ(Text(g), L"x");
    g.Preallocate(50);
    // Gives back the reserve and leaves a block of exactly the one character in use.
    g.FreeExtra();
    EXPECT_EQ(g.GetAllocLength(), 1);

    WString shared(L"q");
    WString copy(shared);
    copy.GetBuffer();  // writable means private
    EXPECT_NE(copy.GetString(), shared.GetString());
    WString fromNil;
    // The nil block is common to the empty strings of both widths, so a writable pointer into it
    // would let one string change the others.
    fromNil.GetBuffer();
    EXPECT_FALSE(IsNil(fromNil));
}

// A block that cannot be had leaves the text as it was and the process running; one that can
// is private, with room for the asked length and the text kept.
TEST(WexoStringMembers, TryPreallocateAnswersWhetherTheBlockWasHad) {
    // The child answers with a sentence about the first thing that went wrong, and an empty answer
    // means that all of it held. The last argument is the budget, 64 << 20 = 67,108,864 bytes, far
    // below what the first request needs and ample for the second.
    const std::string answer = WexoTest::RunInChild(
        []() -> std::string {
            WString text(L"kept");
            WString copy(text);
            if (text.TryPreallocate(INT32_MAX - 1)) return "had a block beyond the budget";
            // The count of 2 shows that the failed attempt did not give up the shared block.
            if (Text(text) != L"kept" || RefCount(text) != 2) return "the text changed";
            if (!text.TryPreallocate(1000)) return "no small block";
            // On success the text leaves the shared block, so its own count is 1 and the copy
            // keeps the old characters.
            if (Text(text) != L"kept" || text.GetAllocLength() < 1000 || RefCount(text) != 1 ||
                Text(copy) != L"kept")
                return "the block is not the text's own";
            return {};
        },
        64u << 20);
    EXPECT_EQ(answer, "");
}

TEST(WexoStringMembers, AccessClampsBadIndices) {
    WString s(L"ab");
    EXPECT_EQ(s.GetAt(-1), L'\0');
    // Index 2 is the length, where the terminator stands; index 99 answers the same 0 without
    // reading the block.
    EXPECT_EQ(s.GetAt(2), L'\0');
    EXPECT_EQ(s.GetAt(99), L'\0');
    EXPECT_EQ(s[1], L'b');
    s.SetAt(0, L'x');
    s.SetAt(-1, L'y');
    // This index would overwrite the terminator, so SetAt ignores it although GetAt accepts it.
    s.SetAt(2, L'y');
    s.SetAt(INT32_MIN, L'y');
    EXPECT_EQ(Text(s), L"xb");
    // Writes before the characters would land in the header, where the sanitizer cannot see them.
    auto* header = HeaderOf(s);
    EXPECT_EQ(header->manager, &WexoPlatform::details::StringManager::Instance());
    EXPECT_EQ(header->capacity, 2);
    EXPECT_EQ(RefCount(s), 1);

    AString n("abcd");
    // A negative length counts as 0 here, whereas -1 given to ReleaseBuffer means a search for the
    // NUL. The block keeps its capacity of 4.
    n.ReleaseBufferSetLength(-5);
    EXPECT_EQ(n.GetLength(), 0);
    EXPECT_EQ(n.GetAllocLength(), 4);
    EXPECT_EQ(HeaderOf(n)->manager, &WexoPlatform::details::StringManager::Instance());
    // Clamped to the capacity of 4, with the terminator written at index 4, the last character of
    // the block.
    n.ReleaseBuffer(INT32_MAX);
    EXPECT_EQ(n.GetLength(), 4);
    EXPECT_EQ(n.GetString()[4], '\0');
    n.SetString("xyz", -1);
    EXPECT_TRUE(IsNil(n));
    // Negative sizes act as 0. The first two calls ask for no room and the third sets the length
    // to 0, which is what the check below sees.
    s.GetBuffer(-10);
    s.Preallocate(-1);
    s.GetBufferSetLength(-3);
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(WexoStringMembers, Concatenation) {
    WString a(L"ab");
    WString sum = a + L"cd";
    EXPECT_EQ(Text(sum), L"abcd");
    EXPECT_EQ(sum.GetAllocLength(), 4);
    EXPECT_EQ(Text(L"x" + a), L"xab");
    EXPECT_EQ(Text(a + a), L"abab");
    EXPECT_EQ(Text(a + L'!'), L"ab!");
    EXPECT_EQ(Text(L'!' + WexoStringViewT<wchar_t>(a)), L"!ab");
    // Concatenation allocates even when both parts are empty, so this result is not the nil block.
    WString empty = WString() + L"";
    EXPECT_FALSE(IsNil(empty));
    EXPECT_EQ(empty.GetAllocLength(), 0);
    EXPECT_EQ(Text(AString("n") + "arrow"), "narrow");
}

// Strings, views, pointers and characters convert into one another, so each line compiles just as
// long as one overload is the best match. Adding or removing an operator+ in the header can make
// one of them ambiguous.
TEST(WexoStringMembers, ConcatenationOverloadsResolve) {
    WString s(L"s");
    WexoStringViewT<wchar_t> v(L"v");
    EXPECT_EQ(Text(s + v), L"sv");
    EXPECT_EQ(Text(v + s), L"vs");
    EXPECT_EQ(Text(v + v), L"vv");
    EXPECT_EQ(Text(v + L'c'), L"vc");
    EXPECT_EQ(Text(L"p" + s + L"q" + s), L"psqs");
}

// A header that claims the largest length, over a block that holds only the header: every
// operation below must stop before it computes a length past 2^31 - 1 or touches characters.
TEST(WexoStringDeathTest, LengthOverflowEndsTheProcess) {
    // The threadsafe style starts the test program anew for each death check instead of going on
    // in a forked copy, which matters when threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Called inside each death statement, so the false header is made and used in the process that
    // is expected to end. The count of 1 makes the block look private.
    auto huge = [] {
        void* block = std::malloc(sizeof(WexoTest::StringDataHeader) + sizeof(wchar_t));
        auto* header = new (block) WexoTest::StringDataHeader{{1}, INT32_MAX, INT32_MAX, &Other()};
        return WexoTest::StringTestAccess::Adopt<wchar_t>(header);
    };
    // The caret is escaped because the text is a regular expression. Asking for this message keeps
    // a crash of another kind from passing as the expected end.
    const char* message = "exceeds 2\\^31 - 1";
    // Length equals capacity, so the inline path is not taken and the call reaches the growth
    // path, which has to refuse a length of 2^31.
    EXPECT_DEATH(huge().AppendChar(L'x'), message);
    EXPECT_DEATH(huge().Append(L"x", 1), message);
    EXPECT_DEATH(huge().Insert(0, L"x"), message);
    const wchar_t one = L'y';
    // The views claim INT32_MAX + 1 characters together but point at a single one, so the sum must
    // be checked before anything is copied.
    EXPECT_DEATH(WexoStringViewT<wchar_t>(&one, INT32_MAX) + WexoStringViewT<wchar_t>(&one, 1),
                 message);
    // 65,536 replacements that each add 32,768 characters: the result would pass 2^31 - 1.
    EXPECT_DEATH(WString(L'a', 65536).Replace(L"a", WString(L'b', 32769)), message);
}
