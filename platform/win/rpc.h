// The RPC runtime's UUID functions over libuuid: random creation and the 36-character text form
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", whose first three groups are the GUID's numeric fields.
#pragma once

#include "platform/export.h"
#include "platform/win/guid.h"
#include "platform/win/types.h"

using UUID = GUID;
using RPC_STATUS = LONG;
using RPC_WSTR = wchar_t*;

constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;

// A random (version 4) UUID.
WEXO_EXPORT RPC_STATUS UuidCreate(UUID* uuid);
// Exactly the 36-character form, digits in either case; a null text gives the nil UUID.
WEXO_EXPORT RPC_STATUS UuidFromStringW(const wchar_t* text, UUID* uuid);
// The lower-case 36-character form, NUL-terminated, into the caller's characters.
WEXO_EXPORT void UuidToText(const UUID& uuid, char (&text)[37]);
// The lower-case 36-character form, in a text the caller frees with RpcStringFreeW.
WEXO_EXPORT RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text);
WEXO_EXPORT RPC_STATUS RpcStringFreeW(RPC_WSTR* text);
