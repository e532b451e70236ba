# The theme data files become a header of constexpr tables at build time; a fault in a data file
# stops the build with the file and line.
wexo_find_package(Python3 COMPONENTS Interpreter)
set(theme_data_dir ${CMAKE_CURRENT_LIST_DIR})
set(theme_data_tool ${CMAKE_CURRENT_LIST_DIR}/../tools/theme_data.py)
# Scheme table blocks in load order.
set(theme_table_blocks
  ${theme_data_dir}/tables/Scheme_09_LightestestGrey.txt
  ${theme_data_dir}/tables/Scheme_06_Pink.txt
  ${theme_data_dir}/tables/Scheme_03_DarkGrey.txt
  ${theme_data_dir}/tables/Scheme_04_Black.txt
  ${theme_data_dir}/tables/Scheme_01_LightestGrey.txt
  ${theme_data_dir}/tables/Scheme_02_MediumGrey.txt
  ${theme_data_dir}/tables/Scheme_05_Green.txt)
set(theme_data_header ${CMAKE_CURRENT_BINARY_DIR}/generated/themes/data/theme_data.h)
add_custom_command(
  OUTPUT ${theme_data_header}
  COMMAND ${Python3_EXECUTABLE} ${theme_data_tool}
    --rows ${theme_data_dir}/rows.txt
    --palettes ${theme_data_dir}/palettes.txt
    --styles ${theme_data_dir}/styles.txt
    --tables ${theme_table_blocks}
    --out ${theme_data_header}
  DEPENDS ${theme_data_tool} ${CMAKE_CURRENT_LIST_DIR}/../tools/scheme_tables.py
    ${theme_table_blocks} ${theme_data_dir}/rows.txt ${theme_data_dir}/palettes.txt
    ${theme_data_dir}/styles.txt
  COMMENT "Generating the theme data tables"
  VERBATIM)
target_sources(${WEXO_TARGET} PRIVATE ${theme_data_header})
target_include_directories(${WEXO_TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

if(WEXO_TESTS)
  add_test(NAME theme_data_tool
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/../tools/theme_data_test.py)
endif()
