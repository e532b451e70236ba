/*
 * Exercises the collection through files written by a fixture, and NormalizeStringText directly.
 * Each collection test writes its files first and builds the collection afterwards, because the
 * constructor does all the reading. Results are compared as plain strings made by the Get helper,
 * and faults show up as missing keys, not as exceptions.
 */
#include "themes/resources/string_resource_collection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/string_files_fixture.h"

using Framework::Internal::NormalizeStringText;
using Framework::Internal::StringResourceCollection;
using WexoPlatform::WexoStringW;

namespace {

// The leading equals sign keeps a found text apart from the word for a missing one, even if the
// text is empty or reads "none".
std::wstring Get(StringResourceCollection& strings, const wchar_t* key, std::uint32_t kind) {
    std::optional<WexoStringW> text = strings.Get(key, kind);
    return text ? std::wstring(L"=") + text->GetString() : L"none";
}

// Keys ascend within each section, as the lookup requires. S2 is reached from two sections under
// different keys, and S9 is a target that the string file does not define.
constexpr const char* kMap =
    "<string><map guid=\"a\">S1</map><map guid=\"b\">S2</map><map guid=\"z\">S9</map></string>"
    "<caption><map guid=\"a\">S3</map><map guid=\"c\">S2</map></caption>"
    "<tooltipHeader><map guid=\"a\">S4</map></tooltipHeader>"
    "<tooltipBody><map guid=\"a\">S5</map></tooltipBody>";

TEST(StringResourceCollectionTest, KindsGoThroughTheirMapSections) {
    WexoTest::StringFilesFixture files;
    files.Strings(
        "<string guid=\"S1\">Whole</string><string guid=\"S2\">Second</string>"
        "<string guid=\"S3\">Caption</string><string guid=\"S4\">Header</string>"
        "<string guid=\"S5\">Body</string><string guid=\"S7\">Unmapped</string>");
    files.Map(kMap);
    StringResourceCollection strings;
    // Key a has a different target in each section, so a mixed-up kind would show; b and c each
    // exist in one section only, and kind 4 lies past the last.
    const struct {
        const wchar_t* key;
        std::uint32_t kind;
        const wchar_t* expected;
    } cases[] = {
        {L"a", 0, L"=Whole"}, {L"a", 1, L"=Caption"}, {L"a", 2, L"=Header"}, {L"a", 3, L"=Body"},
        {L"a", 4, L"none"},   {L"b", 0, L"=Second"},  {L"b", 1, L"none"},    {L"c", 1, L"=Second"},
        {L"c", 0, L"none"},   {L"S7", 0, L"none"},  // in the string file, listed by no section
        {L"z", 0, L"none"},                         // mapped to a key the string file lacks
        {L"A", 0, L"none"},                         // keys compare case-sensitively
        {L"", 0, L"none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(strings, c.key, c.kind), c.expected) << c.key << " kind " << c.kind;
}

TEST(StringResourceCollectionTest, OverridesReplaceTextsButAddNoKeys) {
    WexoTest::StringFilesFixture files;
    files.Strings("<string guid=\"S1\">Old</string><string guid=\"S2\">Kept</string>");
    // S3 comes before S1 here, so the overrides are out of key order, and S3 has no entry in the
    // string file. The map does list S3 under c, so a wrongly added key would be found.
    files.Overrides("<string guid=\"S3\">Added?</string><string guid=\"S1\">New</string>");
    files.Map(
        "<string><map guid=\"a\">S1</map><map guid=\"b\">S2</map>"
        "<map guid=\"c\">S3</map></string>");
    StringResourceCollection strings;
    EXPECT_EQ(Get(strings, L"a", 0), L"=New");
    EXPECT_EQ(Get(strings, L"b", 0), L"=Kept");
    EXPECT_EQ(Get(strings, L"c", 0), L"none");
}

TEST(StringResourceCollectionTest, AnOverrideThatCannotBeReadChangesNothing) {
    // The two faults stop at different points: a folder is turned away before parsing, while the
    // malformed file fails during the parse.
    for (const char* fault : {"folder", "malformed"}) {
        WexoTest::StringFilesFixture files;
        files.Strings("<string guid=\"S1\">Old</string>");
        files.Map("<string><map guid=\"a\">S1</map></string>");
        if (std::string(fault) == "folder")
            std::filesystem::create_directories(files.dir.path() / "override" / "strings.xml");
        else
            files.Raw("override/strings.xml", "<root><string guid=\"S1\">New</root>");
        StringResourceCollection strings;
        EXPECT_EQ(Get(strings, L"a", 0), L"=Old") << fault;
    }
}

TEST(StringResourceCollectionTest, TheLastOfTwoSectionsWins) {
    WexoTest::StringFilesFixture files;
    files.Strings("<string guid=\"S1\">One</string><string guid=\"S2\">Two</string>");
    // The second caption replaces the first instead of merging with it, so a disappears and b
    // leads to S2.
    files.Map(
        "<caption><map guid=\"a\">S1</map><map guid=\"b\">S1</map></caption>"
        "<caption><map guid=\"b\">S2</map></caption><map guid=\"c\">S1</map>");
    StringResourceCollection strings;
    EXPECT_EQ(Get(strings, L"a", 1), L"none");
    EXPECT_EQ(Get(strings, L"b", 1), L"=Two");
    EXPECT_EQ(Get(strings, L"c", 1), L"none");  // after the last section: dropped
}

TEST(StringResourceCollectionTest, AnUnsortedFileMissesKeys) {
    WexoTest::StringFilesFixture files;
    // The stored order is S3, S1, S2, while the map is sorted, so the miss comes from the main
    // list. Halving from the middle, a search for S1 ends at the first place, which holds S3; one
    // for S2 goes right and finds it.
    files.Strings(
        "<string guid=\"S3\">Three</string><string guid=\"S1\">One</string>"
        "<string guid=\"S2\">Two</string>");
    files.Map(
        "<string><map guid=\"a\">S1</map><map guid=\"b\">S2</map>"
        "<map guid=\"c\">S3</map></string>");
    StringResourceCollection strings;
    EXPECT_EQ(Get(strings, L"a", 0), L"none");
    EXPECT_EQ(Get(strings, L"b", 0), L"=Two");
}

// One fault rejects the whole file that holds it, and nothing is thrown.
TEST(StringResourceCollectionTest, AMalformedFileGivesAnEmptyTable) {
    // This entry is sound, so failing to find S1 shows that the whole file was dropped and not
    // just the faulty entry.
    const std::string good = "<string guid=\"S1\">One</string>";
    const struct {
        const char* name;
        std::string entry;
    } faults[] = {
        {"empty element", "<string guid=\"S2\"></string>"},
        {"nested", "<string guid=\"S2\"><string guid=\"S3\">x</string></string>"},
        {"missing attribute", "<string>x</string>"},
        {"extra attribute", "<string guid=\"S2\" lang=\"en\">x</string>"},
        {"renamed attribute", "<string id=\"S2\">x</string>"},
        {"not well-formed", "<string guid=\"S2\">x</strin>"},
    };
    for (const auto& fault : faults) {
        for (const char* where : {"strings", "map"}) {
            WexoTest::StringFilesFixture files;
            if (std::string(where) == "strings") {
                files.Strings(good + fault.entry);
                files.Map("<string><map guid=\"a\">S1</map></string>");
            } else {
                std::string entry = fault.entry;
                // Turns the same fault into one for the map parser. The loop ends because the
                // replacement does not contain the word searched for; the misspelt closing tag
                // stays as it is and still does not match.
                for (size_t at; (at = entry.find("string")) != std::string::npos;)
                    entry.replace(at, 6, "map");
                files.Strings(good);
                files.Map("<string><map guid=\"a\">S1</map>" + entry + "</string>");
            }
            StringResourceCollection strings;
            EXPECT_EQ(Get(strings, L"a", 0), L"none") << fault.name << " in " << where;
        }
    }
}

TEST(StringResourceCollectionTest, MissingFilesGiveAnEmptyTable) {
    WexoTest::StringFilesFixture files;
    // Only the map is written, so a resolves to S1 and the lookup then fails in the empty main
    // list.
    files.Map("<string><map guid=\"a\">S1</map></string>");
    StringResourceCollection strings;
    EXPECT_EQ(Get(strings, L"a", 0), L"none");
}

TEST(StringResourceCollectionTest, TextsAreNormalisedAndMapTextsAreNot) {
    WexoTest::StringFilesFixture files;
    // The second guid is a backslash and an n, the same two characters as b's map text. They match
    // only because neither is normalised; a line feed on one side would make b miss.
    files.Strings("<string guid=\"S1\">one\\ntwo</string><string guid=\"\\n\">raw</string>");
    files.Map("<string><map guid=\"a\">S1</map><map guid=\"b\">\\n</map></string>");
    StringResourceCollection strings;
    EXPECT_EQ(Get(strings, L"a", 0), L"=one\ntwo");
    EXPECT_EQ(Get(strings, L"b", 0), L"=raw");
}

TEST(StringResourceCollectionTest, NormalizeStringText) {
    // Each doubled backslash in these literals is a single character of text. The second row thus
    // holds two backslashes and an n and ends as one backslash and an n, and the row with four
    // backslashes ends with two.
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"a\\nb", L"a\nb"},
        {L"a\\\\nb", L"a\\nb"},
        {L"\\n", L"\n"},
        {L"a\\rb\\tc", L"a\rb\tc"},
        {L"a\\\\rb\\\\tc", L"a\\rb\\tc"},
        {L"http:\\/\\/host", L"http://host"},
        {L"\\", L"\\"},
        {L"n", L"n"},
        {L"a\\\\\\\\b", L"a\\\\b"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeStringText(c.text), c.expected) << c.text;
}

}  // namespace
