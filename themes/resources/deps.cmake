# The resources service reads its string files through the XML layer's SAX reader, and its GUID
# table is generated from a data file at build time.
target_link_libraries(${WEXO_TARGET} PUBLIC wexo_xml)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(resource_guids_data ${CMAKE_CURRENT_LIST_DIR}/../data/resource_guids.txt)
set(resource_guids_tool ${CMAKE_CURRENT_LIST_DIR}/../tools/resource_guids.py)
set(resource_guids_header ${CMAKE_CURRENT_BINARY_DIR}/generated/themes/resources/resource_guids.h)
add_custom_command(
  OUTPUT ${resource_guids_header}
  COMMAND ${Python3_EXECUTABLE} ${resource_guids_tool}
    --rows ${resource_guids_data} --out ${resource_guids_header}
  DEPENDS ${resource_guids_tool} ${CMAKE_CURRENT_LIST_DIR}/../tools/theme_data.py
    ${resource_guids_data}
  COMMENT "Generating the resource GUID table"
  VERBATIM)
target_sources(${WEXO_TARGET} PRIVATE ${resource_guids_header})
target_include_directories(${WEXO_TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

if(WEXO_TESTS)
  add_test(NAME resource_guids_tool
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/../tools/resource_guids_test.py)
endif()
