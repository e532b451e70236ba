/*
 * Runs the file handle functions against real files, each test in a fresh folder under /tmp. The
 * tests cover positions and sizes, access checks, creation dispositions, share conflicts,
 * duplicates and deletion. Where an error code matters, it is checked right after the failing
 * call, before another call can replace it.
 */
#include "platform/win/file_api.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/last_error.h"

namespace {

// A private folder for one test, removed with its files.
class FileApiTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/wexo-file-api-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    // Widens byte by byte, which is correct only for ASCII; the folder pattern and the names used
    // here keep to that.
    std::wstring Path(const std::string& name) const {
        const std::string p = dir_ + "/" + name;
        return std::wstring(p.begin(), p.end());
    }
    bool Exists(const std::string& name) const {
        struct stat st {};
        return ::stat((dir_ + "/" + name).c_str(), &st) == 0;
    }
    HANDLE Create(const std::string& name, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL) const {
        return CreateFileW(Path(name).c_str(), access, share, nullptr, disposition, flags, nullptr);
    }
    std::string dir_;
};

TEST_F(FileApiTest, WriteSeekReadAndSize) {
    HANDLE h = Create("a", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    LARGE_INTEGER pos{};
    // Four back from the end of a 5-byte file is position 1.
    EXPECT_TRUE(SetFilePointerEx(h, MakeLargeInteger(-4), &pos, FILE_END));
    EXPECT_EQ(pos.QuadPart, 1);
    char buffer[8] = {};
    // Asks for 8 bytes with 4 left: a short read succeeds and the count tells how much came. The
    // next read starts at the end and succeeds with 0.
    EXPECT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "ello");
    EXPECT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // A read at an offset leaves the file pointer where it was.
    EXPECT_TRUE(SetFilePointerEx(h, MakeLargeInteger(1), nullptr, FILE_BEGIN));
    EXPECT_TRUE(ReadFileAt(h, buffer, 8, 3, &n));
    EXPECT_EQ(std::string(buffer, n), "lo");
    // Offset 9 lies past the 5 bytes, which counts as the end of the file and not as an error.
    EXPECT_TRUE(ReadFileAt(h, buffer, 8, 9, &n));
    EXPECT_EQ(n, 0u);
    // Reads from position 1, as set before the two placed reads, so it gets "el".
    EXPECT_TRUE(ReadFile(h, buffer, 2, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "el");
    EXPECT_TRUE(SetFilePointerEx(h, MakeLargeInteger(2), nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 2);
    FILETIME written{};
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
    // The high half is enough to show that a time was filled in: even the 1970 epoch gives
    // 27111902 there.
    EXPECT_NE(written.dwHighDateTime, 0u);
    // 7 is none of the three move methods.
    EXPECT_FALSE(SetFilePointerEx(h, MakeLargeInteger(0), nullptr, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FileApiTest, AccessIsCheckedPerHandle) {
    // Creates an empty file and closes it at once, since a handle that shares nothing would block
    // the next open.
    CloseHandle(Create("r", GENERIC_WRITE, 0, CREATE_NEW));
    HANDLE h = Create("r", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Starts at 9 so that the 0 checked below proves a refused write resets the count.
    DWORD n = 9;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(SetEndOfFile(h));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);

    HANDLE w = Create("r", GENERIC_WRITE, 0, OPEN_EXISTING);
    char c;
    EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFileAt(w, &c, 1, 0, &n));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(w);
}

TEST_F(FileApiTest, DispositionsAndRefusedOpens) {
    EXPECT_EQ(Create("none", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // An empty name leaves the folder path with a trailing slash. Opening it for reading works, so
    // the refusal comes from the folder check after the open.
    EXPECT_EQ(CreateFileW(Path("").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "the folder itself";
    // 99 is no known disposition and is refused before the file system is touched.
    EXPECT_EQ(Create("x", GENERIC_READ, 0, 99), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HANDLE h = Create("f", GENERIC_WRITE, 0, OPEN_ALWAYS);
    DWORD n;
    WriteFile(h, "abc", 3, &n, nullptr);
    CloseHandle(h);
    // The file exists by now, so exclusive creation fails inside open(2), before any share lock is
    // tried.
    EXPECT_EQ(Create("f", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    h = Create("f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    // The 3 bytes written earlier are gone, because CREATE_ALWAYS empties an existing file.
    EXPECT_EQ(size.QuadPart, 0);
    CloseHandle(h);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A refused open must not truncate the file that another open holds.
TEST_F(FileApiTest, ShareConflictRefusesWithoutTruncating) {
    HANDLE holder = Create("s", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    DWORD n;
    WriteFile(holder, "keep", 4, &n, nullptr);
    // Conflicts although both opens are in one process, because flock locks belong to the open
    // file description and not to the process.
    EXPECT_EQ(Create("s", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    LARGE_INTEGER size{};
    GetFileSizeEx(holder, &size);
    EXPECT_EQ(size.QuadPart, 4);
    CloseHandle(holder);

    // Both readers let others read, so both take the shared lock; the extra write sharing of the
    // second changes nothing for an open that does not write.
    HANDLE r1 = Create("s", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    HANDLE r2 = Create("s", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_NE(r1, INVALID_HANDLE_VALUE);
    EXPECT_NE(r2, INVALID_HANDLE_VALUE);
    CloseHandle(r1);
    CloseHandle(r2);
}

TEST_F(FileApiTest, DuplicatesSharePositionAndDeleteOnCloseWaitsForTheLast) {
    HANDLE h = Create("d", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(h, "abcdef", 6, &n, nullptr);
    HANDLE dup = nullptr;
    // The desired access of 0 is ignored because of DUPLICATE_SAME_ACCESS.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    SetFilePointerEx(h, MakeLargeInteger(2), nullptr, FILE_BEGIN);
    char c = 0;
    // The position was set to 2 through the other handle, so this read gets the third letter.
    EXPECT_TRUE(ReadFile(dup, &c, 1, &n, nullptr));
    EXPECT_EQ(c, 'c');
    EXPECT_TRUE(CloseHandle(h));
    // The duplicate still holds the shared OpenFile, so closing the first handle must not remove
    // the file.
    EXPECT_TRUE(Exists("d"));
    EXPECT_TRUE(CloseHandle(dup));
    EXPECT_FALSE(Exists("d"));
}

TEST_F(FileApiTest, DeleteFile) {
    CloseHandle(Create("g", GENERIC_WRITE, 0, CREATE_NEW));
    EXPECT_TRUE(DeleteFileW(Path("g").c_str()));
    EXPECT_FALSE(Exists("g"));
    EXPECT_FALSE(DeleteFileW(Path("g").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
