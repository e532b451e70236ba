#include "themes/tables/scheme_tables.h"

#include "themes/xaml/theme_texts.h"

namespace Framework::Theme {

namespace {

// The texts come first at load, so they are made before and released after the pool.
size_t AfterTheTexts() {
    BuiltInThemeXaml(BuiltInScheme::Scheme_01_LightestGrey);
    return PoolBlocks().size();
}

}  // namespace

const SchemePool& BuiltInSchemePool() {
    static const SchemePool pool(AfterTheTexts());
    return pool;
}

const ThemeProps* BuiltInSchemeTable(BuiltInScheme scheme) {
    const SchemePool& pool = BuiltInSchemePool();
    for (size_t block = 0; block < pool.BlockCount(); ++block)
        if (PoolTables()[block].scheme == scheme) return &pool.Table(block);
    return nullptr;
}

}  // namespace Framework::Theme
