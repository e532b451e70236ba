# The DOM parser (its header turns on the STL interface by itself).
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::TINYXML)
  pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::TINYXML)
# The well-formedness check in front of it.
if(NOT TARGET PkgConfig::EXPAT)
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::EXPAT)
