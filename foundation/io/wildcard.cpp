/*
 * Tests a name against a wildcard pattern by walking both together; on a mismatch the last '*'
 * takes one more character and the walk resumes behind it. If that fails and the pattern ends in
 * ".*", a name without a dot is tried again without that ending.
 */
#include "foundation/io/wildcard.h"

#include "foundation/io/path_text.h"

namespace SystemIO::Wildcard {

namespace {

// Greedy scan that backtracks only to the last '*': linear in practice, never recursive.
bool Match(std::wstring_view name, std::wstring_view pattern) {
    size_t n = 0, p = 0;
    size_t star = std::wstring_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || Text::FoldAscii(pattern[p]) ==
                                                                    Text::FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::wstring_view::npos) {
            // Matching abcbc against a*bc, the pattern runs out after the first bc, so '*' grows
            // from nothing to b, then bc, and the second bc ends the match.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

}  // namespace

bool Matches(std::wstring_view name, std::wstring_view pattern) {
    if (Match(name, pattern)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
        name.find(L'.') == std::wstring_view::npos)
        return Match(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

}  // namespace SystemIO::Wildcard
