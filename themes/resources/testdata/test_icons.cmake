# A stand-in icon library for the resources tests, in a folder of its own so that it is found only
# where a test asks for it.
add_library(WexoTestIcons MODULE ${CMAKE_CURRENT_LIST_DIR}/test_icons.cpp)
target_include_directories(WexoTestIcons PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(WexoTestIcons PROPERTIES PREFIX "" OUTPUT_NAME WexoIcons SUFFIX ".dll"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/testicons)
add_dependencies(themes_tests WexoTestIcons)
target_compile_definitions(themes_tests PRIVATE
  WEXO_TEST_ICONS_PATH=L"$<TARGET_FILE:WexoTestIcons>")
