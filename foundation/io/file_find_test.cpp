/*
 * Searches real files with FileFind and checks names, titles, paths and their order. Each search
 * starts with Find, which leaves an entry waiting, and reads the getters after a FindNext has made
 * that entry current.
 */
#include "foundation/io/file_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/current_folder.h"
#include "tests/folder_test.h"
#include "tests/text_helpers.h"

namespace {

namespace fs = std::filesystem;
using WexoTest::Wide;

class FileFindTest : public WexoTest::FolderTest {};

TEST_F(FileFindTest, FileFindLoopReportsTheLastEntry) {
    dir.Write("one.txt", "1");
    dir.Write("two.txt", "2");
    dir.Write("skip.dat", "3");
    WexoUtils::FileFind find(true);
    std::vector<std::wstring> names, titles;
    // The backslash and the upper-case extension must still match the lower-case files, and the
    // paths come back with forward slashes.
    bool more = find.Find((Root() + L"\\*.TXT").c_str());
    EXPECT_TRUE(more);
    while (more) {
        // The answer speaks of the entry after the one just made current, so the getters are read
        // even when it is false; stopping on false first would lose two.txt.
        more = find.FindNext();
        names.push_back(Wide(find.GetName()));
        titles.push_back(Wide(find.GetTitle()));
        EXPECT_EQ(Wide(find.GetPath()), At(Wide(find.GetName())));
        EXPECT_EQ(Wide(find.GetFolder()), Root() + L"/");
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"one.txt", L"two.txt"}));
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_FALSE(find.FindNext());
    EXPECT_EQ(Wide(find.GetName()), L"two.txt");  // the last entry stays current

    // An empty spec finds nothing, unlike a null one, which stands for "*.*".
    EXPECT_FALSE(find.Find(L""));
    EXPECT_FALSE(find.Find((Root() + L"/*.none").c_str()));

    WexoUtils::FileFind with_dots(false);
    more = with_dots.Find((Root() + L"/*").c_str());
    std::vector<std::wstring> all;
    while (more) {
        more = with_dots.FindNext();
        if (with_dots.IsDots()) all.push_back(Wide(with_dots.GetName()));
    }
    EXPECT_EQ(all, (std::vector<std::wstring>{L".", L".."}));
}

TEST_F(FileFindTest, FileFindTakesRelativeSpecsFromTheCurrentFolder) {
    // b.txt sorts ahead of sub, so it comes first for the null spec whether or not the folder
    // matches too.
    dir.Write("b.txt", "b");
    dir.Write("sub/c.txt", "c");
    WexoTest::CurrentFolder cd(dir.path());
    const std::wstring here = fs::current_path().wstring();  // as getcwd spells it
    const struct {
        const wchar_t* spec;
        std::wstring first;
    } cases[] = {
        {nullptr, here + L"/b.txt"},  // "*.*"
        {L"sub/*.txt", here + L"/sub/c.txt"},
        {L"./sub/../b.*", here + L"/b.txt"},
    };
    for (const auto& c : cases) {
        WexoUtils::FileFind find(true);
        ASSERT_TRUE(find.Find(c.spec)) << (c.spec ? c.spec : L"null");
        // With a single match this answers false and still makes the entry current, so the answer
        // is not checked.
        find.FindNext();
        EXPECT_EQ(Wide(find.GetPath()), c.first) << (c.spec ? c.spec : L"null");
    }
}

}  // namespace
