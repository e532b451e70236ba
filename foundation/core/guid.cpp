/*
 * Converts GUIDs to and from text through the RPC runtime. Parsing clears the value first, so a
 * failed parse leaves the nil GUID.
 */
#include "foundation/core/guid.h"

#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"
#include "platform/win/rpc.h"

namespace WexoUtils {

Guid Guid::Parse(const wchar_t* text) {
    Guid guid;
    guid.TryParse(text);
    return guid;
}

Guid Guid::ParseNarrow(const char* text) {
    return Parse(String::MultiByteToWide(text, -1, CP_ACP).GetString());
}

bool Guid::TryParse(const wchar_t* text) {
    *this = Guid();
    WexoPlatform::WexoStringW copy(text);
    // The empty test must come first, as both index expressions need a character. Trimming then
    // strips whole runs of either brace.
    if (!copy.IsEmpty() && (copy[0] == L'{' || copy[copy.GetLength() - 1] == L'}')) {
        copy.TrimRight(L"{}");
        copy.TrimLeft(L"{}");
    }
    UUID value;
    if (UuidFromStringW(copy.GetString(), &value) != RPC_S_OK) return false;
    *this = value;
    return true;
}

WexoPlatform::WexoStringW Guid::ToString() const {
    RPC_WSTR text = nullptr;
    if (UuidToStringW(this, &text) != RPC_S_OK) return {};
    WexoPlatform::WexoStringW out(text);
    // The runtime allocated the text, so it is freed once copied.
    RpcStringFreeW(&text);
    return out;
}

}  // namespace WexoUtils
