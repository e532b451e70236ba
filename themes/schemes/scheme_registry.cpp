#include "themes/schemes/scheme_registry.h"

#include <array>
#include <cstring>
#include <cwchar>
#include <string>

#include "themes/tables/scheme_tables.h"
#include "themes/xaml/theme_texts.h"

namespace Framework::Theme {

namespace {

// Green, Pink and Lightestest-grey carry the flag; the grey and black schemes do not.
constexpr bool kFlags[kBuiltInSchemeCount] = {false, false, false, false, true, true, true};

WexoPlatform::WexoStringW Wide(const char* ascii) {
    const std::wstring wide(ascii, ascii + std::strlen(ascii));
    return WexoPlatform::WexoStringW(wide.c_str(), static_cast<int32_t>(wide.size()));
}

using Entries = std::array<SchemeRegistryEntry, kBuiltInSchemeCount>;

// Asks for the tables (and through them the texts) first, so they outlive the registry.
Entries Build() {
    BuiltInSchemePool();
    Entries entries;
    for (size_t i = 0; i < kBuiltInSchemeCount; ++i) {
        const auto scheme = BuiltInScheme(i);
        const WexoPlatform::WexoStringW& css = BuiltInStyleSheet(scheme);
        entries[i] = {
            Wide(SchemeName(scheme)), BuiltInSchemeTable(scheme),
            &BuiltInPalette(scheme),  WexoPlatform::WexoStringW(css.GetString(), css.GetLength()),
            BuiltInThemeXaml(scheme), kFlags[i]};
    }
    return entries;
}

}  // namespace

std::span<const SchemeRegistryEntry> SchemeRegistry() {
    static const Entries entries = Build();
    return entries;
}

const SchemeRegistryEntry* FindScheme(const WexoPlatform::WexoStringW& name) {
    // The names share their start, so lengths and last letters, kept together in one small
    // table, tell most apart before the whole names are compared as a block.
    struct Keys {
        int32_t length[kBuiltInSchemeCount];
        wchar_t last[kBuiltInSchemeCount];
        const SchemeRegistryEntry* entries;
    };
    static const Keys keys = [] {
        Keys made{};
        made.entries = SchemeRegistry().data();
        for (size_t i = 0; i < kBuiltInSchemeCount; ++i) {
            const WexoPlatform::WexoStringW& known = made.entries[i].name;
            made.length[i] = known.GetLength();
            made.last[i] = known.IsEmpty() ? L'\0' : known[known.GetLength() - 1];
        }
        return made;
    }();
    const int32_t length = name.GetLength();
    if (length == 0) return nullptr;
    const wchar_t* text = name.GetString();
    const wchar_t last = text[length - 1];
    for (size_t i = 0; i < kBuiltInSchemeCount; ++i)
        if (keys.length[i] == length && keys.last[i] == last &&
            std::wmemcmp(keys.entries[i].name.GetString(), text, static_cast<size_t>(length)) == 0)
            return &keys.entries[i];
    return nullptr;
}

}  // namespace Framework::Theme
