# wexo_subsystem(<name> [DEPENDS <libs>...])
# Builds the static library wexo_<name> from every .cpp below the calling folder (tests excluded)
# and, when tests are on, the test program <name>_tests from every *_test.cpp below it.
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
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${lib} PRIVATE WEXO_BUILDING_LIBRARY)
  target_link_libraries(${lib} PUBLIC ${ARG_DEPENDS})

  set(WEXO_TARGET ${lib})
  file(GLOB_RECURSE dep_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/deps.cmake)
  list(SORT dep_files)
  foreach(dep_file IN LISTS dep_files)
    include(${dep_file})
  endforeach()

  set(WEXO_SUBSYSTEMS ${WEXO_SUBSYSTEMS} ${lib} CACHE INTERNAL "")

  if(WEXO_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${lib} wexo_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TZ=UTC")
  endif()
endfunction()
