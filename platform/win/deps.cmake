# The Internet functions run over libcurl.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::CURL)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::CURL)
