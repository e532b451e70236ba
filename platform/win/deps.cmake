# The Internet functions run over libcurl; UUIDs over libuuid; module lookups over libdl.
wexo_pkg_target(CURL libcurl)
wexo_pkg_target(UUID uuid)
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::CURL PkgConfig::UUID ${CMAKE_DL_LIBS})
