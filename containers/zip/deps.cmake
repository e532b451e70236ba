# Deflate, inflate and CRC-32.
find_package(ZLIB REQUIRED)
target_link_libraries(${WEXO_TARGET} PUBLIC ZLIB::ZLIB)
