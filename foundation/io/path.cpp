/*
 * Takes path text apart and puts it back together, working on wide strings inside and converting
 * to and from String in the public functions. RootOf first settles how much of the text is root;
 * the remainder is then cut at either separator, into a component list by SplitRest and SplitAll
 * or into folder, name and extension by SplitFolderAndNameText and SplitText. CanonicalizeText
 * resolves the dot components and is what the absolute, relative and same-path functions build on.
 * The functions near the end consult the environment, the process and the disk. No state is kept
 * here between calls.
 */
#include "foundation/io/path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/core/guid.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path_text.h"
#include "platform/win/file_system.h"
#include "platform/win/process.h"
#include "platform/win/rpc.h"

namespace SystemIO::Path {

using namespace SystemIO::Text;

namespace {

// Leading, doubled and trailing separators yield empty pieces, which are dropped, so "a//b/" gives
// a and b. A "." survives only as the first part, where CanonicalizeText needs it to recognise a
// path relative to the current folder; ".." is always kept.
std::vector<std::wstring> SplitRest(WView rest) {
    std::vector<std::wstring> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) ++j;
        WView piece = rest.substr(i, j - i);
        if (!piece.empty() && !(piece == L"." && !parts.empty())) parts.emplace_back(piece);
        i = j + 1;
    }
    return parts;
}

// Puts the root, when there is one, in front as a single component. Separators are converted
// first, so "C:\a" yields "C:/" and "a".
std::vector<std::wstring> SplitAll(WView path) {
    std::wstring copy(path);
    ToNative(copy);
    const WView root = RootOf(copy);
    std::vector<std::wstring> parts;
    if (!root.empty()) parts.emplace_back(root);
    for (auto& p : SplitRest(WView(copy).substr(root.size()))) {
        // SplitRest keeps a "." at its own start, but after a root it means nothing: "/./a"
        // becomes "/" and "a".
        if (p == L"." && !parts.empty()) continue;
        parts.push_back(std::move(p));
    }
    return parts;
}

// Appends a component that is already in native form: unlike AppendComponentText it leaves the
// text before it alone, so joining n components costs the length of the result.
void JoinNative(std::wstring& path, WView component) {
    while (!component.empty() && IsSep(component.front())) component.remove_prefix(1);
    // An empty path gets no separator, otherwise joining "a" to nothing would give the rooted
    // "/a".
    if (!path.empty() && !component.empty() && !IsSep(path.back())) path += L'/';
    path += component;
}

Components ToComponents(const std::vector<std::wstring>& parts) {
    Components out;
    out.reserve(parts.size());
    for (const auto& p : parts) out.push_back(S(p));
    return out;
}

// Splits the text behind the root, then replays the components on a stack where ".." removes the
// latest one. The path is assigned only at the very end, so a false return leaves it as it was.
bool CanonicalizeText(std::wstring& path) {
    if (path.empty()) return true;
    std::wstring root(RootOf(path));
    const WView rest = WView(path).substr(root.size());
    // A bare root returns before any rewriting, so "C:\" keeps its backslash here.
    if (rest.empty()) return true;
    // The rest is split without looking for a root of its own, so "C:\\x" gives "C:/x".
    std::vector<std::wstring> parts = SplitRest(rest);
    // Only a rootless path that begins with a dot component is tied to the current folder: with
    // "/w/v" current, "../x" becomes the parts w, v, "..", x and ends as "/w/x". A path such as
    // "y" stays relative.
    if (root.empty() && !parts.empty() && (parts[0] == L"." || parts[0] == L"..")) {
        std::wstring cwd = CurrentFolder();
        AppendSep(cwd);
        root = std::wstring(RootOf(cwd));
        std::vector<std::wstring> front = SplitRest(WView(cwd).substr(root.size()));
        parts.insert(parts.begin(), front.begin(), front.end());
    }
    std::vector<std::wstring> kept;
    for (auto& p : parts) {
        if (p == L".") continue;
        if (p == L"..") {
            // Nothing is left to remove: in "a/../../b" the first ".." takes away a and the second
            // fails here.
            if (kept.empty()) return false;
            kept.pop_back();
            continue;
        }
        kept.push_back(std::move(p));
    }
    std::wstring result = root;
    for (const auto& p : kept) {
        // A rootless result starts empty and must not gain a leading separator, which would turn
        // "a/c" into a rooted path.
        if (!result.empty() && !IsSep(result.back())) result += L'/';
        result += p;
    }
    ToNative(result);
    path = WithoutTrailing(result);
    return true;
}

std::wstring AppendText(std::wstring path, WView component) {
    AppendComponentText(path, component);
    return path;
}

// Searches for the last separator only behind the root, so for "//srv/share" the whole text is
// folder and the name is empty, and "C:b.txt" divides into "C:" and "b.txt". Either output may be
// null.
bool SplitFolderAndNameText(WView path, std::wstring* folder, std::wstring* name) {
    if (path.empty()) return false;
    const WView root = RootOf(path);
    const WView rest = path.substr(root.size());
    std::wstring f(root), n;
    const size_t k = rest.find_last_of(L"/\\");
    if (k == WView::npos) {
        n = rest;
    } else {
        // The separator stays with the folder, so folder and name can be put together again
        // without adding one.
        f += rest.substr(0, k + 1);
        n = rest.substr(k + 1);
    }
    ToNative(f);
    if (folder) *folder = std::move(f);
    if (name) *name = std::move(n);
    return true;
}

bool SplitText(WView path, std::wstring* folder, std::wstring* base, std::wstring* ext) {
    std::wstring name;
    if (!SplitFolderAndNameText(path, folder, &name)) return false;
    std::wstring e;
    const size_t d = name.rfind(L'.');
    // A dot at position 0 starts a hidden name, not an extension, so ".profile" stays whole; this
    // also covers ".". The name ".." has its last dot at position 1 and needs its own test.
    if (d != std::wstring::npos && d > 0 && name != L"..") {
        e = name.substr(d);
        name.resize(d);
    }
    if (base) *base = std::move(name);
    if (ext) *ext = std::move(e);
    return true;
}

// The split refuses an empty path without writing to its outputs, so the name is then returned
// empty.
std::wstring FileNameText(WView path) {
    std::wstring name;
    SplitFolderAndNameText(path, nullptr, &name);
    return name;
}

std::wstring FolderNameText(WView path) {
    std::wstring folder;
    SplitFolderAndNameText(path, &folder, nullptr);
    return folder;
}

}  // namespace

void ToNativeSeparators(String& path) {
    if (V(path).find(L'\\') == WView::npos) return;
    std::wstring text(V(path));
    ToNative(text);
    path = S(text);
}

String GetRoot(const wchar_t* path) { return S(RootOf(V(path))); }

bool IsRoot(const wchar_t* path) {
    const WView p = V(path);
    // An empty path has an empty root and would compare equal, hence the separate test.
    return !p.empty() && RootOf(p) == p;
}

bool IsFullPath(const wchar_t* path) {
    if (IsRoot(path)) return true;
    // A trailing separator leaves the name empty, so "/a/b/" is not full while "/a/b" is.
    return !RootOf(V(path)).empty() && !FileNameText(V(path)).empty();
}

Components SplitComponents(const wchar_t* path) { return ToComponents(SplitAll(V(path))); }

bool Canonicalize(String& path) {
    std::wstring text(V(path));
    if (!CanonicalizeText(text)) return false;
    if (text != V(path)) path = S(text);
    return true;
}

bool GetLongPathName(String& path) {
    std::wstring text(V(path));
    ToNative(text);
    Platform::Win32::EntryStatus st;
    // The existence check uses the converted text, and the same text is handed back on success; on
    // failure the caller's spelling stays.
    if (text.empty() || !Platform::Win32::StatusOf(Native::ToUtf8(text).c_str(), false, st))
        return false;
    path = S(text);
    return true;
}

// Walks both component lists from the front and stops at the first pair that differs. "/a/b/c" and
// "/a/b/d/.." become three shared components, the root among them, with "/a/b" as the common path.
std::pair<size_t, String> GetCommonRoot(String& path1, String& path2, Components* components1,
                                        Components* components2) {
    Canonicalize(path1);
    Canonicalize(path2);
    const auto c1 = SplitAll(V(path1));
    const auto c2 = SplitAll(V(path2));
    if (components1) *components1 = ToComponents(c1);
    if (components2) *components2 = ToComponents(c2);
    const size_t n = std::min(c1.size(), c2.size());
    std::wstring common;
    for (size_t i = 0; i < n; ++i) {
        // Equal text, or equal once joined (a root written with either separator).
        if (c1[i] != c2[i] && AppendText(common, c1[i]) != AppendText(common, c2[i]))
            return {i, S(common)};
        // The first component is copied, not joined, because it may be the root "/", and
        // JoinNative would strip its separator and leave nothing.
        if (common.empty())
            common = c1[i];
        else
            JoinNative(common, c1[i]);
    }
    return {n, S(common)};
}

// Climbs one ".." for each base component beyond the shared ones, then descends through the rest
// of the path. From "C:/a/b" to "C:/a/c/d.txt" two components are shared, so one ".." is followed
// by c and d.txt.
String GetRelativePath(const wchar_t* base, const wchar_t* path) {
    String b(base ? base : L""), p(path ? path : L"");
    Components cb, cp;
    const auto [count, common] = GetCommonRoot(b, p, &cb, &cp);
    // With nothing shared and a root on either side, no chain of ".." can link the two, so the
    // caller's own text is returned, not the canonicalised copy. Two rootless paths carry on: "a"
    // to "b" gives "../b".
    if (count == 0 &&
        ((!cb.empty() && IsRoot(cb[0].GetString())) || (!cp.empty() && IsRoot(cp[0].GetString()))))
        return S(V(path));
    std::wstring result;
    for (size_t i = count; i < cb.size(); ++i) JoinNative(result, L"..");
    // With nothing to climb, the result starts at ".", giving "./x" for a path below the base and
    // "." for the base itself.
    if (result.empty()) result = L".";
    for (size_t i = count; i < cp.size(); ++i) JoinNative(result, V(cp[i]));
    return S(result);
}

String GetAbsolutePath(const wchar_t* base, const wchar_t* path) {
    // A rooted path is returned without resolving its dots: "/abs/../f" stays as it is.
    if (!RootOf(V(path)).empty()) return S(V(path));
    std::wstring text = AppendText(std::wstring(V(base)), V(path));
    if (!CanonicalizeText(text)) return String();
    return S(text);
}

bool IsSamePath(const wchar_t* a, const wchar_t* b) {
    const WView va = V(a), vb = V(b);
    if (va.empty() || vb.empty()) return va.empty() && vb.empty();
    std::wstring ca(va), cb(vb);
    CanonicalizeText(ca);
    // Canonicalising also removes trailing separators, without which IsFullPath would reject
    // "/a/b/" for its empty name.
    CanonicalizeText(cb);
    return IsFullPath(ca.c_str()) && IsFullPath(cb.c_str()) && ca == cb;
}

void AddTrailingSeparator(String& path) {
    const WView p = V(path);
    // An empty path stays empty, since adding a separator would make it a root.
    if (!p.empty() && !IsSep(p.back())) path += L"/";
}

String WithTrailingSeparator(const String& path) {
    String copy(path);
    AddTrailingSeparator(copy);
    return copy;
}

String WithoutTrailingSeparator(const String& path) {
    const std::wstring text = WithoutTrailing(V(path));
    return text == V(path) ? path : S(text);
}

void RemoveTrailingSeparator(String& path) { path = WithoutTrailingSeparator(path); }

bool SplitFolderAndName(const wchar_t* path, String* folder, String* name) {
    std::wstring f, n;
    if (!SplitFolderAndNameText(V(path), &f, &n)) return false;
    if (folder) *folder = S(f);
    if (name) *name = S(n);
    return true;
}

bool Split(const wchar_t* path, String* folder, String* base_name, String* extension) {
    std::wstring f, b, e;
    if (!SplitText(V(path), &f, &b, &e)) return false;
    if (folder) *folder = S(f);
    if (base_name) *base_name = S(b);
    if (extension) *extension = S(e);
    return true;
}

String GetFolderName(const wchar_t* path) { return S(FolderNameText(V(path))); }

String GetFileName(const wchar_t* path) { return S(FileNameText(V(path))); }

String GetExtension(const wchar_t* path) {
    std::wstring e;
    SplitText(V(path), nullptr, nullptr, &e);
    return S(e);
}

// The trailing separator goes first; otherwise "C:\a\b\" would give itself back as the folder
// instead of "C:/a/".
String GetParentFolder(const wchar_t* path) { return S(FolderNameText(WithoutTrailing(V(path)))); }

bool RemoveFileName(String& path) {
    std::wstring text(V(path));
    // The folder comes back with converted separators, so the text is converted too; the final
    // comparison then tells whether a name was removed, not whether the slashes changed.
    ToNative(text);
    std::wstring folder;
    if (!SplitFolderAndNameText(text, &folder, nullptr)) return false;
    path = S(folder);
    return folder != text;
}

void RemoveExtension(String& path) {
    std::wstring folder, base;
    if (!SplitText(V(path), &folder, &base, nullptr)) return;
    path = S(AppendText(folder, base));
}

bool AddExtension(String& path, const wchar_t* extension) {
    const WView p = V(path);
    if (p == L"." || p == L"..") return false;
    const WView e = V(extension);
    std::wstring text(p);
    if (!e.empty() && e[0] != L'.') text += L'.';
    text += e;
    path = S(text);
    return true;
}

bool HasExtension(const wchar_t* path, const wchar_t* extension) {
    std::wstring want(V(extension));
    // The extension split from the path carries its dot, so the wanted one must as well. An empty
    // one stays empty and matches only names without an extension.
    if (!want.empty() && want[0] != L'.') want.insert(want.begin(), L'.');
    std::wstring have;
    SplitText(V(path), nullptr, nullptr, &have);
    return EqualNoCase(have, want);
}

String ChangeFolder(const wchar_t* path, const wchar_t* folder) {
    const std::wstring name = FileNameText(V(path));
    std::wstring result(V(folder));
    // With no name to move, the result is the new folder closed by a separator, so "/x/" moved to
    // "/new" gives "/new/".
    if (name.empty()) {
        AppendSep(result);
        return S(result);
    }
    AppendComponentText(result, name);
    return S(result);
}

String Combine(const wchar_t* folder, const wchar_t* component) {
    return S(AppendText(std::wstring(V(folder)), V(component)));
}

void AppendComponent(String& path, const wchar_t* component) {
    std::wstring text(V(path));
    AppendComponentText(text, V(component));
    if (text != V(path)) path = S(text);
}

String GetTempFileName(const wchar_t* folder) {
    std::wstring dir(V(folder));
    if (dir.empty()) dir = std::wstring(V(GetTempPath()));
    char pid[16];
    // Pads to at least four digits; a longer process id is written in full and still fits the
    // buffer.
    std::snprintf(pid, sizeof pid, "%04u", static_cast<unsigned>(GetCurrentProcessId()));
    // A clash with an existing name is all but impossible; the bound only stops a loop on a
    // folder where creation keeps failing for that reason.
    for (int attempt = 0; attempt < 100; ++attempt) {
        UUID id;
        UuidCreate(&id);
        const std::wstring name = Native::FromUtf8(pid) + L"-wexo-" +
                                  std::wstring(V(WexoUtils::Guid(id).ToString())) + L".tmp";
        std::wstring candidate = AppendText(dir, name);
        if (Platform::Win32::CreateNewFile(Native::ToUtf8(candidate).c_str())) return S(candidate);
        // Only a name that already exists is worth another identifier; another error, such as a
        // missing folder, ends the loop. errno is read right after the failed creation, before
        // another call can change it.
        if (errno != EEXIST) break;
    }
    return String();
}

String GetTempPath() {
    const char* env = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::wstring dir = env && *env ? Native::FromUtf8(env) : std::wstring(L"/tmp/");
    AppendSep(dir);
    return S(dir);
}

String GetProcessFileName(HMODULE module) {
    return S(Native::FromUtf8(Platform::Win32::GetModuleFilePath(module)));
}

// Scans left to right for pairs of percent signs. Inserted values are not scanned again, and since
// separators are converted beforehand, backslashes inside a value stay.
String ExpandEnvironmentStrings(const wchar_t* path) {
    std::wstring text(V(path));
    ToNative(text);
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(L'%', i);
        if (open == std::wstring::npos) break;
        const size_t close = text.find(L'%', open + 1);
        if (close == std::wstring::npos) break;
        out.append(text, i, open - i);
        const std::wstring name = text.substr(open + 1, close - open - 1);
        // An empty name, as in "%%", is not looked up, so both signs are copied through.
        const char* value = name.empty() ? nullptr : std::getenv(Native::ToUtf8(name).c_str());
        if (value) {
            out += Native::FromUtf8(value);
        } else {
            out.append(text, open, close - open + 1);
        }
        // The closing sign is used up even when the name is unknown, so it cannot open the next
        // pair.
        i = close + 1;
    }
    // Copies what follows the last pair, including a lone sign as in "50%".
    out.append(text, std::min(i, text.size()), std::wstring::npos);
    return S(out);
}

bool Exists(const wchar_t* path) {
    Platform::Win32::EntryStatus st;
    return Platform::Win32::StatusOf(NativePath(V(path)).c_str(), false, st);
}

}  // namespace SystemIO::Path
