// Uses the string classes as a host module does: builds texts, shares and copies them, converts
// between the widths and through a VARIANT and a BSTR, and prints what came out.
#include <cstdio>
#include <map>

#include "foundation/strings/wexo_string.h"

using WexoPlatform::CompareCase;
using WString = WexoPlatform::WexoStringT<wchar_t>;
using AString = WexoPlatform::WexoStringT<char>;

namespace {

// The length and capacity are those of the wide text, so they can differ from the number of bytes
// printed.
void Show(const char* label, const WString& text) {
    AString narrow(text);
    std::printf("%-22s \"%s\" (length %d, capacity %d)\n", label, narrow.GetString(),
                text.GetLength(), text.GetAllocLength());
}

}  // namespace

int main() {
    // The outer spaces give Trim something to remove. The last character before the dot lies above
    // 0xFFFF, so it takes one wchar_t where that is 32 bits wide and two where it is 16.
    WString name(L"  Document \u00e9t\u00e9 \U0001F600.wexo  ");
    Show("as given", name);
    name.Trim();
    Show("trimmed", name);

    WString shared = name;  // shares the block
    // Compares the buffer addresses and not the characters.
    std::printf("%-22s %s\n", "copy shares block",
                shared.GetString() == name.GetString() ? "yes" : "no");
    shared.MakeUpper();  // takes a private copy first
    Show("upper-cased copy", shared);
    Show("original unchanged", name);

    // Left stops before the last dot and Mid starts one past it, so the dot is in neither part and
    // "wexo" is the extension.
    WString stem = name.Left(name.ReverseFind(L'.'));
    WString extension = name.Mid(name.ReverseFind(L'.') + 1);
    Show("stem", stem);
    Show("extension", extension);

    WString path = L"/home/user/" + stem + L".bak";
    path.Replace(L"user", L"host");
    Show("path", path);

    WString list(L"red, green,,blue");
    // Tokenize moves position forward on each call and makes it negative when nothing is left, so
    // the loop tests position and not the token.
    int32_t position = 0;
    for (WString token = list.Tokenize(L", ", position); position >= 0;
         token = list.Tokenize(L", ", position))
        Show("token", token);

    VARIANT count;
    VariantInit(&count);
    // The vt field tells which union member holds the value: VT_I4 goes with lVal.
    count.vt = VT_I4;
    count.lVal = 42;
    WString label(L"pages: ");
    label += count;
    Show("from a VARIANT", label);

    // The caller owns the BSTR and has to free it with SysFreeString. SysStringLen counts
    // characters without the terminator.
    BSTR bstr = label.AllocSysString();
    std::printf("%-22s %u characters\n", "as a BSTR", SysStringLen(bstr));
    SysFreeString(bstr);

    std::map<WString, int> counts;
    // The first use of a word creates its counter at zero. The result is 2 for a, 3 for b and 1
    // for c.
    for (const wchar_t* word : {L"b", L"a", L"b", L"c", L"a", L"b"}) ++counts[word];
    for (const auto& [word, n] : counts)
        std::printf("%-22s %s x %d\n", "counted", AString(word).GetString(), n);

    std::printf(
        "%-22s %s\n", "case-insensitive",
        WString(L"Wexo").Compare(L"WEXO", CompareCase::IgnoreCase) == 0 ? "equal" : "differ");
    return 0;
}
