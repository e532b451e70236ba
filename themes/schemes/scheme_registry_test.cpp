#include "themes/schemes/scheme_registry.h"

#include <gtest/gtest.h>

#include "themes/tables/scheme_tables.h"
#include "themes/xaml/theme_texts.h"

namespace Framework::Theme {
namespace {

TEST(SchemeRegistry, SevenEntriesPointAtTheirSchemesParts) {
    const bool flags[] = {false, false, false, false, true, true, true};
    ASSERT_EQ(SchemeRegistry().size(), kBuiltInSchemeCount);
    for (size_t i = 0; i < kBuiltInSchemeCount; ++i) {
        const auto scheme = BuiltInScheme(i);
        const SchemeRegistryEntry& e = SchemeRegistry()[i];
        SCOPED_TRACE(SchemeName(scheme));
        EXPECT_EQ(WexoPlatform::WexoStringA(e.name), SchemeName(scheme));
        EXPECT_EQ(e.props, BuiltInSchemeTable(scheme));
        EXPECT_EQ(e.palette, &BuiltInPalette(scheme));
        EXPECT_EQ(e.flag, flags[i]);
        // The dictionary text is shared; the style sheet is a copy of its own.
        EXPECT_EQ(e.xaml.GetString(), BuiltInThemeXaml(scheme).GetString());
        EXPECT_EQ(e.css, BuiltInStyleSheet(scheme));
        EXPECT_NE(e.css.GetString(), BuiltInStyleSheet(scheme).GetString());
    }
    EXPECT_EQ(SchemeRegistry().data(), SchemeRegistry().data());
}

TEST(SchemeRegistry, LookupIsExact) {
    EXPECT_EQ(FindScheme(L"Scheme_01_LightestGrey"), &SchemeRegistry()[0]);
    EXPECT_EQ(FindScheme(L"Scheme_09_LightestestGrey"), &SchemeRegistry()[6]);
    for (const wchar_t* name : {L"scheme_01_lightestgrey", L"Scheme_01_LightestGrey ",
                                L" Scheme_01_LightestGrey", L"", L"Scheme_09"})
        EXPECT_EQ(FindScheme(name), nullptr) << WexoPlatform::WexoStringA(name).GetString();
    // Every name finds its own entry; one that differs only in its first letter, so its length
    // and last letter match, finds none.
    for (const SchemeRegistryEntry& entry : SchemeRegistry()) {
        EXPECT_EQ(FindScheme(entry.name), &entry);
        WexoPlatform::WexoStringW altered = entry.name;
        altered.SetAt(0, L'X');
        EXPECT_EQ(FindScheme(altered), nullptr) << WexoPlatform::WexoStringA(altered).GetString();
    }
}

}  // namespace
}  // namespace Framework::Theme
