# The tools stand on the core layer: none of them may need Qt Widgets, so they
# run on a machine or in a container without a display stack.
#   cmake -DTOOLS="zel-save;zel-po;zel-dialogue" -P tools_without_widgets.cmake
cmake_minimum_required(VERSION 3.25)
foreach(tool ${TOOLS})
  execute_process(COMMAND ldd "${tool}" RESULT_VARIABLE result OUTPUT_VARIABLE libraries ERROR_VARIABLE libraries)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd ${tool} failed (${result}):\n${libraries}")
  endif()
  if(NOT libraries MATCHES "libQt6Core")
    message(FATAL_ERROR "ldd ${tool} names no Qt library at all:\n${libraries}")
  endif()
  if(libraries MATCHES "libQt6Widgets")
    message(FATAL_ERROR "${tool} needs Qt Widgets:\n${libraries}")
  endif()
endforeach()
