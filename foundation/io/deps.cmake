# Paths, files, shortcuts and URLs: uriparser for URLs.
wexo_pkg_target(URIPARSER liburiparser)
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::URIPARSER)
