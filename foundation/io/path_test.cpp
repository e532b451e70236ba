/*
 * Checks the path functions mostly through tables that pair an input with the exact expected text,
 * looping over the rows and printing the input on a mismatch. The expected spellings also pin down
 * which functions rewrite backslashes and which hand the text back as written. The PathText tests
 * work on literal text, except one that changes the current folder; the PathSystem tests use real
 * files, the environment and the running program. Environment changes go through ScopedEnv, so
 * they end with the enclosing scope.
 */
#include "foundation/io/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/current_folder.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Wide;

using SystemIO::Path::Components;
using SystemIO::Path::String;
namespace Path = SystemIO::Path;

// Brackets each component so that the boundaries show in a comparison: "/" and "a" give "[/][a]",
// which a plain join could not tell from a single "/a". An empty list gives empty text.
std::wstring Joined(const Components& parts) {
    std::wstring out;
    for (const auto& p : parts) out += L"[" + Wide(p) + L"]";
    return out;
}

// Sets a variable for the lifetime of the object, or removes it when the value is null, and puts
// the former state back on destruction. The environment belongs to the whole process, so a
// leftover value would reach later tests.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv or unsetenv runs, because the pointer from getenv
        // may not outlive a change to the environment.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    // Tells a variable that was unset from one that was set to empty text; old_ is empty in both
    // cases.
    bool had_ = false;
};

// The root keeps the spelling of the input, backslashes included, and takes in the separator after
// a share or drive only when one is there. "\\srv" names no share, so just its first separator
// counts as root.
TEST(PathText, GetRoot) {
    const struct {
        const wchar_t* path;
        const wchar_t* root;
    } cases[] = {
        {L"\\\\srv\\share\\dir\\f", L"\\\\srv\\share\\"},
        {L"\\\\srv\\share", L"\\\\srv\\share"},
        {L"//srv/share/x", L"//srv/share/"},
        {L"\\\\?\\UNC\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share\\"},
        {L"\\\\.\\unc\\srv\\share", L"\\\\.\\unc\\srv\\share"},
        {L"\\\\?\\C:\\x", L"\\\\?\\C:\\"},
        {L"\\\\srv", L"\\"},
        {L"\\\\srv\\", L"\\"},
        {L"\\x", L"\\"},
        {L"/usr/lib", L"/"},
        {L"C:", L"C:"},
        {L"C:name", L"C:"},
        {L"C:\\name", L"C:\\"},
        {L"C:/name", L"C:/"},
        {L"dir\\f", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wide(Path::GetRoot(c.path)), c.root) << c.path;
        // The IsRoot answer follows from the same row: the path must be non-empty and equal to its
        // root, so "C:" is a root while "C:name" and the empty text are not.
        EXPECT_EQ(Path::IsRoot(c.path), *c.path && std::wstring(c.path) == c.root) << c.path;
    }
    EXPECT_EQ(Wide(Path::GetRoot(nullptr)), L"");
    EXPECT_FALSE(Path::IsRoot(nullptr));
}

// "C:\" is full because it is a root, but "C:\a\" is not, since nothing follows its last separator
// to serve as a file name.
TEST(PathText, IsFullPath) {
    const struct {
        const wchar_t* path;
        bool full;
    } cases[] = {
        {L"C:\\a", true}, {L"C:\\a\\", false}, {L"C:\\", true}, {L"a\\b", false},
        {L"/a/b", true},  {L"/a/b/", false},   {L"/", true},    {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Path::IsFullPath(c.path), c.full) << c.path;
}

// Splitting resolves nothing, so ".." stays in the list, while "." is kept only at the start of a
// rootless path. A server share arrives as one component with its separators converted.
TEST(PathText, SplitComponents) {
    const struct {
        const wchar_t* path;
        const wchar_t* parts;
    } cases[] = {
        {L"C:\\a\\b", L"[C:/][a][b]"},
        {L"/a//b/./c/../", L"[/][a][b][c][..]"},
        {L"./a/./b", L"[.][a][b]"},
        {L"..\\x", L"[..][x]"},
        {L"\\\\srv\\share\\d", L"[//srv/share/][d]"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(Joined(Path::SplitComponents(c.path)), c.parts) << c.path;
}

// Rows that are only a root keep their backslashes, because there is nothing behind the root to
// resolve. Rows that fail expect the input back unchanged: in "C:\.." the ".." finds no component
// to remove.
TEST(PathText, Canonicalize) {
    const struct {
        const wchar_t* path;
        bool ok;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\a\\.\\b\\..\\c", true, L"C:/a/c"},
        {L"C:/x/", true, L"C:/x"},
        {L"C:\\", true, L"C:\\"},
        {L"\\\\srv\\share", true, L"\\\\srv\\share"},
        {L"/a/b/../../c", true, L"/c"},
        {L"/a//b", true, L"/a/b"},
        {L"C:\\\\x", true, L"C:/x"},
        {L"a\\b\\..\\c", true, L"a/c"},
        {L"", true, L""},
        {L"C:\\..", false, L"C:\\.."},
        {L"/a/../..", false, L"/a/../.."},
        {L"a\\..\\..\\b", false, L"a\\..\\..\\b"},
    };
    for (const auto& c : cases) {
        String p(c.path);
        EXPECT_EQ(Path::Canonicalize(p), c.ok) << c.path;
        EXPECT_EQ(Wide(p), c.result) << c.path;
    }
}

TEST(PathText, CanonicalizeUsesCurrentFolderForDotPaths) {
    WexoTest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "w" / "v");
    // Declared after dir, so it is destroyed first, while the folder it refers to still exists.
    WexoTest::CurrentFolder cd(dir.path() / "w" / "v");
    // The expected prefix is read back from the system instead of taken from dir, as the current
    // folder may be reported with symbolic links resolved. Two parent steps take off v and w.
    const std::wstring top = std::filesystem::current_path().parent_path().parent_path().wstring();
    // From w/v, "..\x" removes v and lands in w/x, while "./y/" stays below v and loses its
    // trailing separator.
    const struct {
        const wchar_t* path;
        std::wstring result;
    } cases[] = {
        {L"..\\x", top + L"/w/x"},
        {L"./y/", top + L"/w/v/y"},
        {L".", top + L"/w/v"},
        {L"y", L"y"},  // other relative paths stay relative
    };
    for (const auto& c : cases) {
        String p(c.path);
        EXPECT_TRUE(Path::Canonicalize(p)) << c.path;
        EXPECT_EQ(Wide(p), c.result) << c.path;
    }
    // A relative path is joined to the base and resolved, a rooted one is returned with its dots
    // intact, and one that climbs above "/" gives empty text.
    EXPECT_EQ(Wide(Path::GetAbsolutePath(L"/base", L"rel/../f")), L"/base/f");
    EXPECT_EQ(Wide(Path::GetAbsolutePath(L"/base", L"/abs/../f")), L"/abs/../f");
    EXPECT_EQ(Wide(Path::GetAbsolutePath(L"/", L"../f")), L"");
}

// Adding looks only at the last character, so "C:\a\\" gains nothing, while removing takes away
// the whole run of separators. Neither converts the backslashes that remain.
TEST(PathText, TrailingSeparators) {
    const struct {
        const wchar_t* path;
        const wchar_t* with;
        const wchar_t* without;
    } cases[] = {
        {L"C:\\", L"C:\\", L"C:\\"},
        {L"C:\\a\\\\", L"C:\\a\\\\", L"C:\\a"},
        {L"\\\\srv\\share\\", L"\\\\srv\\share\\", L"\\\\srv\\share\\"},
        {L"/a", L"/a/", L"/a"},
        {L"/", L"/", L"/"},
        {L"a/b//", L"a/b//", L"a/b"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wide(Path::WithTrailingSeparator(String(c.path))), c.with) << c.path;
        EXPECT_EQ(Wide(Path::WithoutTrailingSeparator(String(c.path))), c.without) << c.path;
        // The in-place form must agree with the copying one on each row.
        String p(c.path);
        Path::RemoveTrailingSeparator(p);
        EXPECT_EQ(Wide(p), c.without) << c.path;
    }
}

// A component made only of separators adds nothing, yet the path in front of it is still
// converted: "C:\a" becomes "C:/a". With an empty path the component's leading separator is
// dropped too, so "\x" gives the relative "x".
TEST(PathText, AppendComponentAndCombine) {
    const struct {
        const wchar_t* path;
        const wchar_t* component;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\a", L"\\\\b/c", L"C:/a/b/c"},
        {L"", L"\\x", L"x"},
        {L"C:\\a", L"\\/\\", L"C:/a"},
        {L"/a/", L"b", L"/a/b"},
        {L"/a", L"", L"/a"},
        {L"a\\b", L"c", L"a/b/c"},
    };
    for (const auto& c : cases) {
        String p(c.path);
        Path::AppendComponent(p, c.component);
        EXPECT_EQ(Wide(p), c.result) << c.path << L" + " << c.component;
        EXPECT_EQ(Wide(Path::Combine(c.path, c.component)), c.result);
    }
    EXPECT_EQ(Wide(Path::Combine(nullptr, nullptr)), L"");
}

// Only the last dot counts, so "archive.tar.gz" splits off ".gz", and a closing dot is an
// extension by itself. ".profile" and ".." have none. The folder comes back with "/" whatever the
// input used.
TEST(PathText, SplitNamesAndExtensions) {
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* base;
        const wchar_t* ext;
    } cases[] = {
        {L"C:\\a\\b.txt", L"C:/a/", L"b", L".txt"},
        {L"C:\\a\\", L"C:/a/", L"", L""},
        {L"b.txt", L"", L"b", L".txt"},
        {L"C:b.txt", L"C:", L"b", L".txt"},
        {L"/d/.profile", L"/d/", L".profile", L""},
        {L"/d/archive.tar.gz", L"/d/", L"archive.tar", L".gz"},
        {L"/d/name.", L"/d/", L"name", L"."},
        {L"/d/..", L"/d/", L"..", L""},
        {L"/", L"/", L"", L""},
    };
    for (const auto& c : cases) {
        String folder, base, ext;
        ASSERT_TRUE(Path::Split(c.path, &folder, &base, &ext)) << c.path;
        EXPECT_EQ(Wide(folder), c.folder) << c.path;
        EXPECT_EQ(Wide(base), c.base) << c.path;
        EXPECT_EQ(Wide(ext), c.ext) << c.path;
        EXPECT_EQ(Wide(Path::GetExtension(c.path)), c.ext) << c.path;
    }
    // Starts with known text, so the check after the two failing calls can show that a refused
    // split writes to none of its outputs.
    String untouched(L"keep");
    EXPECT_FALSE(Path::SplitFolderAndName(L"", &untouched, &untouched));
    EXPECT_FALSE(Path::Split(nullptr, &untouched, nullptr, nullptr));
    EXPECT_EQ(Wide(untouched), L"keep");

    EXPECT_EQ(Wide(Path::GetFolderName(L"C:\\a")), L"C:/");
    EXPECT_EQ(Wide(Path::GetFolderName(L"")), L"");
    // Without first dropping the trailing separator the answer would be "C:/a/b/".
    EXPECT_EQ(Wide(Path::GetParentFolder(L"C:\\a\\b\\")), L"C:/a/");
    EXPECT_EQ(Wide(Path::GetFileName(L"/x/y.z")), L"y.z");
    EXPECT_EQ(Wide(Path::ChangeFolder(L"/x/y.z", L"/new")), L"/new/y.z");
    // A path without a file name yields the new folder, closed by a separator.
    EXPECT_EQ(Wide(Path::ChangeFolder(L"/x/", L"/new")), L"/new/");
}

// Covers the functions that alter a path. The dot is added only when the extension lacks one, and
// the names "." and ".." are refused and left alone.
TEST(PathText, EditNamesAndExtensions) {
    const struct {
        const wchar_t* path;
        const wchar_t* ext;
        bool ok;
        const wchar_t* result;
    } add[] = {
        {L"a", L"txt", true, L"a.txt"}, {L"a", L".txt", true, L"a.txt"}, {L"a", L"", true, L"a"},
        {L"..", L"txt", false, L".."},  {L".", L"txt", false, L"."},
    };
    for (const auto& c : add) {
        String p(c.path);
        EXPECT_EQ(Path::AddExtension(p, c.ext), c.ok) << c.path;
        EXPECT_EQ(Wide(p), c.result) << c.path;
    }

    // An empty extension matches only a name that has none, "tx" does not match as a prefix of
    // "txt", and the dot in the folder "a.d" is no extension of the file b.
    const struct {
        const wchar_t* path;
        const wchar_t* ext;
        bool has;
    } has[] = {
        {L"/a/B.TXT", L"txt", true}, {L"/a/b.txt", L".Txt", true}, {L"/a/b", L"", true},
        {L"/a/b.txt", L"", false},   {L"/a/b.txt", L"tx", false},  {L"/a.d/b", L"d", false},
    };
    for (const auto& c : has)
        EXPECT_EQ(Path::HasExtension(c.path, c.ext), c.has) << c.path << L" " << c.ext;

    String p(L"C:\\a\\b.txt");
    Path::RemoveExtension(p);
    EXPECT_EQ(Wide(p), L"C:/a/b");
    // Mixed separators show that the answer is about the name: the first call removes "b.txt" and
    // says true, the second finds the text already ending at its folder and says false.
    p = String(L"C:\\a/b.txt");
    EXPECT_TRUE(Path::RemoveFileName(p));
    EXPECT_EQ(Wide(p), L"C:/a/");
    EXPECT_FALSE(Path::RemoveFileName(p));  // nothing left to remove

    String mixed(L"a\\b/c");
    Path::ToNativeSeparators(mixed);
    EXPECT_EQ(Wide(mixed), L"a/b/c");
}

// For "/a/b/c" and "/a/x" the root and a are shared, so b and c each cost one ".." before x.
// Different drives share nothing, and the path then returns with its own backslashes.
TEST(PathText, RelativePaths) {
    const struct {
        const wchar_t* base;
        const wchar_t* path;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\a\\b", L"C:\\a\\c\\d.txt", L"../c/d.txt"},
        {L"C:\\a", L"C:\\a\\x", L"./x"},
        {L"C:\\a", L"C:\\a", L"."},
        {L"C:\\a", L"D:\\x", L"D:\\x"},
        {L"/a/b/c", L"/a/x", L"../../x"},
        {L"/a/B", L"/a/b/f", L"../b/f"},  // components are compared case-sensitively
        {L"/a/", L"/a/b", L"./b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wide(Path::GetRelativePath(c.base, c.path)), c.result)
            << c.base << L" " << c.path;

    // The second path shrinks to "/a/b" before the comparison, so all of its components, the root
    // included, are shared and the count is 3.
    String p1(L"/a/b/c"), p2(L"/a/b/d/..");
    Components c1, c2;
    const auto [count, common] = Path::GetCommonRoot(p1, p2, &c1, &c2);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Wide(common), L"/a/b");
    EXPECT_EQ(Wide(p2), L"/a/b");  // canonicalised in place
    EXPECT_EQ(Joined(c1), L"[/][a][b][c]");
}

// Null and empty count as the same path, but an empty path never equals a real one. Identical
// rootless texts are not the same file here, because both paths must be full.
TEST(PathText, IsSamePath) {
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"", nullptr, true},      {L"/a", L"", false}, {L"/a/./b/", L"\\a\\b", true},
        {L"/a/b", L"/A/b", false},  // the file system tells case apart
        {L"a/b", L"a/b", false},    // not full paths
    };
    for (const auto& c : cases)
        EXPECT_EQ(Path::IsSamePath(c.a, c.b), c.same) << c.a << L" " << (c.b ? c.b : L"null");
}

TEST(PathSystem, TempPathFollowsTmpdir) {
    {
        // Only the text is examined, so the folder need not exist. The braces end each override
        // before the next one starts.
        ScopedEnv env("TMPDIR", "/some/where");
        EXPECT_EQ(Wide(Path::GetTempPath()), L"/some/where/");
    }
    {
        ScopedEnv env("TMPDIR", nullptr);
        EXPECT_EQ(Wide(Path::GetTempPath()), L"/tmp/");
    }
}

// Two calls on the same folder must give different names, and each name must belong to a file that
// is really there.
TEST(PathSystem, TempFileNameIsCreatedExclusively) {
    WexoTest::TempDir dir;
    const std::wstring folder = dir.path().wstring();
    const std::wstring a = Wide(Path::GetTempFileName(folder.c_str()));
    const std::wstring b = Wide(Path::GetTempFileName(folder.c_str()));
    EXPECT_NE(a, b);
    // The process id is padded to four digits but may be longer, hence the open upper bound.
    const std::wregex form(
        L"[0-9]{4,}-wexo-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
        L"[0-9a-f]{12}\\.tmp");
    for (const auto& name : {a, b}) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It stops the test on failure because the next line cuts the name at that length.
        ASSERT_EQ(name.rfind(folder + L"/", 0), 0u) << name;
        EXPECT_TRUE(std::regex_match(name.substr(folder.size() + 1), form)) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(name));
    }
    {
        ScopedEnv env("TMPDIR", dir.path().c_str());
        EXPECT_EQ(Wide(Path::GetTempFileName(nullptr)).rfind(folder + L"/", 0), 0u);
    }
    // Creation in a missing folder fails for a reason other than a name clash, so the answer is
    // empty without further attempts.
    EXPECT_EQ(Wide(Path::GetTempFileName((folder + L"/missing").c_str())), L"");
}

TEST(PathSystem, ProcessFileNameAndEnvironment) {
    const std::wstring exe = Wide(Path::GetProcessFileName(nullptr));
    EXPECT_EQ(exe, std::filesystem::read_symlink("/proc/self/exe").wstring());
    // The address of a function stands in for a module handle; the test expects that code to be
    // linked into the test program itself.
    EXPECT_EQ(Wide(Path::GetProcessFileName(reinterpret_cast<HMODULE>(&Path::GetRoot))), exe);

    ScopedEnv env("WEXO_TEST_DIR", "/opt/w");
    // A known name is replaced, an unknown one keeps its percent signs, and the last sign has no
    // partner and is copied. The backslashes between them become "/".
    EXPECT_EQ(Wide(Path::ExpandEnvironmentStrings(L"%WEXO_TEST_DIR%\\x\\%WEXO_NOT_SET%\\50%")),
              L"/opt/w/x/%WEXO_NOT_SET%/50%");
}

TEST(PathSystem, ExistsAndLongPathName) {
    WexoTest::TempDir dir;
    const std::wstring file = dir.Write("f.txt", "x").wstring();
    EXPECT_TRUE(Path::Exists(file.c_str()));
    // The trailing separator must not hide an existing folder.
    EXPECT_TRUE(Path::Exists((dir.path().wstring() + L"/").c_str()));
    EXPECT_FALSE(Path::Exists((file + L"x").c_str()));
    EXPECT_FALSE(Path::Exists(nullptr));

    String missing(L"/no\\such");
    EXPECT_FALSE(Path::GetLongPathName(missing));
    EXPECT_EQ(Wide(missing), L"/no\\such");
    // Turns the last separator into a backslash. Success must bring back the "/" spelling, in
    // contrast to the missing path above, which keeps its backslash.
    std::wstring written = file;
    written[written.rfind(L'/')] = L'\\';
    String existing(written.c_str());
    EXPECT_TRUE(Path::GetLongPathName(existing));
    EXPECT_EQ(Wide(existing), file);
}

}  // namespace
