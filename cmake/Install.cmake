# Installs the shared library with its SONAME links, the public headers under
# include/wexointerop/ (each subsystem installs its own, see wexo_subsystem), the generated
# version header, the CMake package and a pkg-config file. Both packages are relocatable.
include(CMakePackageConfigHelpers)

set(wexo_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/wexointerop)

install(TARGETS wexointerop EXPORT wexointeropTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wexointerop)
install(FILES ${WEXO_GENERATED_DIR}/wexo_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wexointerop)
install(EXPORT wexointeropTargets NAMESPACE wexointerop:: DESTINATION ${wexo_package_dir})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/wexointeropConfig.cmake.in
  ${PROJECT_BINARY_DIR}/wexointeropConfig.cmake INSTALL_DESTINATION ${wexo_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/wexointeropConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/wexointeropConfig.cmake
  ${PROJECT_BINARY_DIR}/wexointeropConfigVersion.cmake DESTINATION ${wexo_package_dir})

# The prefix as seen from the installed .pc file's folder, so the prefix can move.
file(RELATIVE_PATH WEXO_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/wexointerop.pc.in ${PROJECT_BINARY_DIR}/wexointerop.pc
  @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wexointerop.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
