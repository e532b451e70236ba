# Assemblies are loaded with dlopen.
target_link_libraries(${WEXO_TARGET} PUBLIC ${CMAKE_DL_LIBS})
