# The XPath 1.0 evaluator runs over a mirror of the DOM tree.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::LIBXML2)
  pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::LIBXML2)
