# Paths, files, shortcuts and URLs: libuuid for temporary names, uriparser for URLs, libdl for
# module names.
wexo_pkg_target(UUID uuid)
wexo_pkg_target(URIPARSER liburiparser)
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::UUID PkgConfig::URIPARSER ${CMAKE_DL_LIBS})
