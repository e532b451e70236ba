# UUID text conversion.
wexo_pkg_target(UUID uuid)
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::UUID)
