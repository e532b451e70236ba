/*
 * Splits paths into a root and a rest and edits them as text. RootOf finds the part that trimming
 * must not touch, WithoutTrailing trims behind that root, and NativePath builds on it to give the
 * UTF-8 bytes for system calls.
 */
#include "foundation/io/path_text.h"

#include "foundation/io/native_path.h"
#include "platform/win/file_system.h"

namespace SystemIO::Text {

WView RootOf(WView p) {
    if (p.empty()) return {};
    if (p.size() >= 2 && p[1] == L':') return p.substr(0, p.size() >= 3 && IsSep(p[2]) ? 3 : 2);
    // A share root spans server and share: "//srv/share/x" gives "//srv/share/", with k stopping
    // at 5 and m at 11. Without a share, as in "//srv", the first separator alone is the root.
    if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
        size_t start = 2;
        if (p.size() >= 8 && (p[2] == L'.' || p[2] == L'?') && IsSep(p[3]) &&
            EqualNoCase(p.substr(4, 3), L"UNC") && IsSep(p[7]))
            start = 8;
        size_t k = start;
        while (k < p.size() && !IsSep(p[k])) ++k;
        if (k < p.size() && k != start && k != p.size() - 1) {
            size_t m = k + 1;
            while (m < p.size() && !IsSep(p[m])) ++m;
            if (m == p.size()) m = p.size() - 1;
            return p.substr(0, m + 1);
        }
    }
    if (IsSep(p[0])) return p.substr(0, 1);
    return {};
}

std::wstring WithoutTrailing(WView path) {
    const WView root = RootOf(path);
    WView rest = path.substr(root.size());
    while (!rest.empty() && IsSep(rest.back())) rest.remove_suffix(1);
    std::wstring out(root);
    out += rest;
    return out;
}

void AppendComponentText(std::wstring& path, WView component) {
    while (!component.empty() && IsSep(component.front())) component.remove_prefix(1);
    // Leading separators are gone by now, so an empty path joined with "/a" becomes "a".
    if (path.empty()) {
        path = component;
    } else if (!component.empty()) {
        if (!IsSep(path.back())) path += L'/';
        path += component;
    }
    ToNative(path);
}

std::string NativePath(WView path) {
    std::wstring text = WithoutTrailing(path);
    ToNative(text);
    return Native::ToUtf8(text);
}

std::wstring CurrentFolder() { return Native::FromUtf8(Platform::Win32::CurrentFolderPath()); }

}  // namespace SystemIO::Text
