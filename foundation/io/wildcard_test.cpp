/*
 * Runs a table of names and patterns through Matches, covering ASCII case, names without a dot,
 * empty names and repeated stars.
 */
#include "foundation/io/wildcard.h"

#include <gtest/gtest.h>

namespace {

TEST(Wildcard, Matches) {
    // The last row has many stars and no match, so a matcher that retried every star, not just the
    // last, would take far longer on it.
    const struct {
        const wchar_t* name;
        const wchar_t* pattern;
        bool match;
    } cases[] = {
        {L"a.txt", L"*.*", true},
        {L"README", L"*.*", true},
        {L"README", L"*", true},
        {L"a.TXT", L"*.txt", true},
        {L"a.txt", L"*.TXT", true},
        {L"a.txtx", L"*.txt", false},
        {L"ab", L"a?", true},
        {L"a", L"a?", false},
        {L"abc", L"a*c", true},
        {L"abcbc", L"a*bc", true},
        {L"abcb", L"a*bc", false},
        {L"x.tar.gz", L"*.gz", true},
        {L"abc", L"a*.*", true},
        {L"file", L"FILE", true},
        {L"", L"*", true},
        {L"", L"?", false},
        {L"aaaaaaaaaaaaaaaaaaaaaaaab", L"*a*a*a*a*a*a*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemIO::Wildcard::Matches(c.name, c.pattern), c.match)
            << c.name << L" ~ " << c.pattern;
}

}  // namespace
