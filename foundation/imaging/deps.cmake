# Codec libraries behind the image encoders and decoders.
wexo_pkg_target(WEXO_IMAGING libpng libjpeg libtiff-4 libgif)
target_link_libraries(${WEXO_TARGET} PUBLIC PkgConfig::WEXO_IMAGING)
