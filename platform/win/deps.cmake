# The Internet functions run over libcurl.
wexo_pkg_target(CURL libcurl)
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::CURL)
