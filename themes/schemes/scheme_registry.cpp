#include "themes/schemes/scheme_registry.h"

#include <array>
#include <cstring>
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
    for (const SchemeRegistryEntry& entry : SchemeRegistry())
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace Framework::Theme
