// Conversion between narrow text in a code page and wide text (wchar_t, one code point per
// character), with the Windows contract: a zero output size measures, a source length of -1
// includes the terminator. The "ANSI" code page is a process setting, UTF-8 by default.
#pragma once

#include "platform/export.h"
#include "platform/win/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// Decodes srcLen bytes (-1: up to and including the NUL) into at most dstLen characters; with
// dstLen 0 only measures. Undecodable input becomes U+FFFD, or fails with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS. Answers the characters written
// (or needed), 0 on failure with the last error set.
WEXO_EXPORT int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen,
                                    wchar_t* dst, int dstLen);
// Encodes srcLen characters (-1: up to and including the NUL) into at most dstLen bytes; with
// dstLen 0 only measures. Characters the code page lacks become defaultChar (or '?') and set
// *usedDefaultChar; for UTF-8 and UTF-7 both must be null. Invalid characters (surrogates,
// values above U+10FFFF) become U+FFFD in UTF-8, or fail under WC_ERR_INVALID_CHARS.
WEXO_EXPORT int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int srcLen,
                                    char* dst, int dstLen, const char* defaultChar,
                                    BOOL* usedDefaultChar);
// The process's ANSI code page.
WEXO_EXPORT UINT GetACP();
WEXO_EXPORT BOOL IsValidCodePage(UINT codePage);

namespace Platform::Win32 {

// Sets the process's ANSI code page and answers the old one; an unknown code page changes
// nothing and answers 0 with ERROR_INVALID_PARAMETER.
WEXO_EXPORT UINT SetAnsiCodePage(UINT codePage);
// CP_ACP and CP_THREAD_ACP become the ANSI code page; others are returned unchanged.
WEXO_EXPORT UINT ResolveCodePage(UINT codePage);
// The iconv name of a code page (after ResolveCodePage), or null when it is not supported.
WEXO_EXPORT const char* CodePageName(UINT codePage);

}  // namespace Platform::Win32
