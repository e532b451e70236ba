# Regular expressions over 32-bit code units, so they match wchar_t text directly.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::PCRE2)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-32)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::PCRE2)
