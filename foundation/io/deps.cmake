# Paths, files, shortcuts and URLs: libuuid for temporary names, uriparser for URLs, libdl for
# module names.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::UUID)
  pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
endif()
if(NOT TARGET PkgConfig::URIPARSER)
  pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::UUID PkgConfig::URIPARSER ${CMAKE_DL_LIBS})
