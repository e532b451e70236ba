# The host name of the library's own metadata namespaces ("http://<host>/tpk/metadata/1.0/" and
# the others), fixed when the library is built.
set(WEXO_METADATA_NAMESPACE_HOST "metadata.wexo.invalid" CACHE STRING
    "Host name in the URIs of the library's own metadata namespaces")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/namespaces.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             WEXO_METADATA_NAMESPACE_HOST="${WEXO_METADATA_NAMESPACE_HOST}")
