# Regular expressions over 32-bit code units, so they match wchar_t text directly.
wexo_pkg_target(PCRE2 libpcre2-32)
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::PCRE2)
