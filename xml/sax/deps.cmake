# The SAX reader's parser.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::EXPAT)
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::EXPAT)
