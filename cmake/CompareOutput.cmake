# cmake -DPROGRAM=<file> [-DGOLDEN=<file>] -P CompareOutput.cmake
# Runs the program in the current folder; fails when it fails or, given a golden file, when its
# standard output differs from that file.
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}; its output:\n${output}")
endif()
if(GOLDEN)
  file(READ ${GOLDEN} expected)
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM} printed, instead of the text of ${GOLDEN}:\n${output}")
  endif()
endif()
