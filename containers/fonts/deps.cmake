# MD5 digests of font.xml through OpenSSL's libcrypto.
wexo_find_package(OpenSSL)
target_link_libraries(${WEXO_TARGET} PUBLIC OpenSSL::Crypto)
