# UUID text conversion.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::UUID)
  pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::UUID)
