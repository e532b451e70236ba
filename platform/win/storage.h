// Structured storage, read only, over our own compound-file reader: the signature test, an open
// of a storage file for reading and the streams of its root storage. Streams answer Read, Seek,
// Stat and Clone (a position of its own); the writing calls refuse. A stream keeps the parsed
// file alive, so the file closes when the storage and its last stream or clone are released.
#pragma once

#include "platform/export.h"
#include "platform/win/com.h"
#include "platform/win/types.h"

inline constexpr IID IID_IStorage = {
    0x0000000b, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Only what callers use: opening a stream of the storage.
struct IStorage : IUnknown {
    // The stream of that name among the storage's direct children, names compared ignoring the
    // case of ASCII letters. The reserved arguments must be null and 0; write access fails with
    // STG_E_ACCESSDENIED, a missing stream with STG_E_FILENOTFOUND.
    virtual HRESULT OpenStream(const wchar_t* pwcsName, void* reserved1, DWORD grfMode,
                               DWORD reserved2, IStream** ppstm) = 0;

protected:
    ~IStorage() = default;
};

using SNB = wchar_t**;

// S_OK when the file starts with the compound-file signature, S_FALSE when it does not (or is
// shorter), STG_E_FILENOTFOUND and the like when it cannot be opened.
WEXO_EXPORT HRESULT StgIsStorageFile(const wchar_t* pwcsName);
// Opens a compound file for reading. A priority storage, exclusions and write access are not
// supported (STG_E_INVALIDPARAMETER, STG_E_ACCESSDENIED); the share bits become the file's
// share lock. STG_E_FILEALREADYEXISTS for a file that is no compound file,
// STG_E_INVALIDHEADER or STG_E_DOCFILECORRUPT for a damaged one.
WEXO_EXPORT HRESULT StgOpenStorage(const wchar_t* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                   SNB snbExclude, DWORD reserved, IStorage** ppstgOpen);
