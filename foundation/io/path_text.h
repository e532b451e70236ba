// Text helpers shared by the path, folder and file code of this folder (not exported).
#pragma once

#include <string>
#include <string_view>

#include "foundation/strings/wexo_string.h"

namespace SystemIO::Text {

using String = WexoPlatform::WexoStringT<wchar_t>;
using WView = std::wstring_view;

inline WView V(const wchar_t* p) { return p ? WView(p) : WView(); }
inline WView V(const String& s) { return WView(s.GetString(), static_cast<size_t>(s.GetLength())); }
inline WView V(const std::wstring& s) { return WView(s); }
inline String S(WView v) { return String(v.data(), static_cast<int>(v.size())); }

inline bool IsSep(wchar_t c) { return c == L'/' || c == L'\\'; }

inline void ToNative(std::wstring& text) {
    for (auto& c : text)
        if (c == L'\\') c = L'/';
}

inline void AppendSep(std::wstring& path) {
    if (!path.empty() && !IsSep(path.back())) path += L'/';
}

inline wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

inline bool EqualNoCase(WView a, WView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// The root of a path (drive, server share, single separator); a prefix of the text.
WView RootOf(WView path);
// The root as it stands, then the rest without its trailing separators.
std::wstring WithoutTrailing(WView path);
// Joins with one separator after dropping the component's leading separators; '\' become '/'.
void AppendComponentText(std::wstring& path, WView component);
// The bytes a system call takes for a path: '\\' as '/', trailing separators dropped (a root
// keeps its own).
std::string NativePath(WView path);
// The current folder, empty when it cannot be read.
std::wstring CurrentFolder();

}  // namespace SystemIO::Text
