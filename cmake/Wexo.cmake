# wexo_subsystem(<name> [DEPENDS <libs>...])
# Builds the static library wexo_<name> from every .cpp below the calling folder (tests excluded)
# and, when tests are on, the test program <name>_tests from every *_test.cpp below it.
# Its headers are installed; the objects go into the shared library (see CMakeLists.txt).
# A component folder may hold a deps.cmake that adds its own libraries to the target; it is
# included with WEXO_TARGET set to the library's name.
set(WEXO_SUBSYSTEMS "" CACHE INTERNAL "")

function(wexo_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(lib wexo_${name})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/testdata/")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")

  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR} ${WEXO_GENERATED_DIR})
  target_compile_definitions(${lib} PRIVATE WEXO_BUILDING_LIBRARY)
  target_link_libraries(${lib} PUBLIC ${ARG_DEPENDS})

  set(WEXO_TARGET ${lib})
  file(GLOB_RECURSE dep_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/deps.cmake)
  list(SORT dep_files)
  foreach(dep_file IN LISTS dep_files)
    include(${dep_file})
  endforeach()

  set(WEXO_SUBSYSTEMS ${WEXO_SUBSYSTEMS} ${lib} CACHE INTERNAL "")

  # The public headers keep their folders under include/wexointerop/.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wexointerop/${folder}
    FILES_MATCHING PATTERN "*.h" PATTERN "testdata" EXCLUDE)

  if(WEXO_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${lib} wexo_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TZ=UTC")
  endif()
endfunction()

# A library the build needs was not found: stop with what to do about it.
function(wexo_missing what)
  message(FATAL_ERROR "${what} not found. Run tools/setup, which installs the Debian packages "
    "listed in tools/packages.d/, then configure again.")
endfunction()

# wexo_find_package(<package> [<find_package arguments>...]): find_package for a required
# package, naming tools/setup when it is missing.
macro(wexo_find_package package)
  find_package(${package} QUIET ${ARGN})
  if(NOT ${package}_FOUND)
    wexo_missing("The CMake package ${package}")
  endif()
endmacro()

# wexo_pkg_target(<name> <module>...): the imported target PkgConfig::<name> over pkg-config
# modules, made once for the whole build.
function(wexo_pkg_target name)
  if(TARGET PkgConfig::${name})
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(NOT PKG_CONFIG_FOUND)
    wexo_missing("pkg-config")
  endif()
  pkg_check_modules(${name} QUIET IMPORTED_TARGET GLOBAL ${ARGN})
  if(NOT ${name}_FOUND)
    wexo_missing("The pkg-config module(s) ${ARGN}")
  endif()
endfunction()
