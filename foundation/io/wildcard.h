// Name patterns of folder searches: '*' matches any run, '?' one character, letters compare
// ignoring (ASCII) case, and a trailing ".*" also matches names without a dot ("*.*" matches all).
#pragma once

#include <string_view>

namespace SystemIO::Wildcard {

bool Matches(std::wstring_view name, std::wstring_view pattern);

}  // namespace SystemIO::Wildcard
