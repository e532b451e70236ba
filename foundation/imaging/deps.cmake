# Codec libraries behind the image encoders and decoders.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::WEXO_IMAGING)
  pkg_check_modules(WEXO_IMAGING REQUIRED IMPORTED_TARGET libpng libjpeg libtiff-4 libgif)
endif()
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::WEXO_IMAGING)
