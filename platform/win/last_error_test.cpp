/*
 * Checks that the last error belongs to its thread, that errno values and Win32 codes map onto
 * each other, and that Win32 codes become HRESULTs.
 */
#include "platform/win/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD other = 1234;
    // The join makes the new thread's write to `other` visible before it is compared; 1234 would
    // remain if nothing had been stored.
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, MapsErrno) {
    struct Case {
        int err;
        DWORD code;
    } cases[] = {
        {0, ERROR_SUCCESS},          {ENOENT, ERROR_FILE_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_FILE_EXISTS}, {ENOSPC, ERROR_DISK_FULL},      {EIO, ERROR_INVALID_FUNCTION}};
    for (const auto& c : cases) EXPECT_EQ(Platform::Win32::ErrorFromErrno(c.err), c.code) << c.err;
    EXPECT_EQ(Platform::Win32::ErrnoFromError(ERROR_FILE_NOT_FOUND), ENOENT);
    EXPECT_EQ(Platform::Win32::ErrnoFromError(999999), 0);
}

TEST(HResult, FromWin32) {
    // Code 5 becomes 0x80070005, while 0 stays S_OK.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
}
