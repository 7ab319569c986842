# No two units of a source folder include each other, however long the way
# round: a screen that needs another one's header to open it, while that one
# needs the first back, is the knot the navigator exists to undo. A unit is a
# header and its source file together (creator_profile.h and .cpp), since
# either of them including the other unit ties the two.
#   cmake -DSOURCE_ROOT=<src> -DFOLDER=ui -P include_circles.cmake
# Fails naming one circle, unit by unit, when there is one.
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${SOURCE_ROOT}/${FOLDER}")
  message(FATAL_ERROR "no folder ${SOURCE_ROOT}/${FOLDER}")
endif()

file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/${FOLDER}/*.h" "${SOURCE_ROOT}/${FOLDER}/*.cpp")
set(units "")
foreach(file ${files})
  string(REGEX REPLACE "\\.(h|cpp)$" "" unit "${file}")
  list(APPEND units "${unit}")
  file(STRINGS "${SOURCE_ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    string(REGEX REPLACE "\\.(h|cpp)$" "" target "${included}")
    string(FIND "${target}" "${FOLDER}/" at)
    if(at EQUAL 0 AND NOT target STREQUAL unit)
      list(APPEND "uses_${unit}" "${target}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES units)
list(LENGTH units unit_count)
message(STATUS "${unit_count} units in ${FOLDER}")

# Peel off the units that include no unit still standing; what cannot be
# peeled lies on a circle or leads into one.
set(standing ${units})
set(peeled TRUE)
while(peeled)
  set(peeled FALSE)
  set(next "")
  foreach(unit ${standing})
    set(blocked FALSE)
    foreach(used ${uses_${unit}})
      if(used IN_LIST standing)
        set(blocked TRUE)
        break()
      endif()
    endforeach()
    if(blocked)
      list(APPEND next "${unit}")
    else()
      set(peeled TRUE)
    endif()
  endforeach()
  set(standing ${next})
endwhile()
if(NOT standing)
  return()
endif()

# Every standing unit includes another standing one: walk until a unit comes
# round again, and name the way from its first visit.
list(GET standing 0 unit)
set(path "")
while(NOT unit IN_LIST path)
  list(APPEND path "${unit}")
  foreach(used ${uses_${unit}})
    if(used IN_LIST standing)
      set(unit "${used}")
      break()
    endif()
  endforeach()
endwhile()
list(FIND path "${unit}" start)
list(SUBLIST path ${start} -1 circle)
list(APPEND circle "${unit}")
list(JOIN circle " -> " shown)
# On a line of its own, unwrapped, so the message is found whole.
message(NOTICE "include circle in ${FOLDER}: ${shown}")
message(FATAL_ERROR "the units above include each other")
