# Deflate, inflate and CRC-32.
wexo_find_package(ZLIB)
target_link_libraries(${WEXO_TARGET} PUBLIC ZLIB::ZLIB)
