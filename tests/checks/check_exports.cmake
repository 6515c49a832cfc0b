cmake_minimum_required(VERSION 3.25)
# Fails when the shared library exports a symbol whose name does not start
# with RAKO_, leaves a symbol of its own unresolved, or misses one of the
# frame exports. Run with -DLIBRARY=<path> -DNM=<nm>.
foreach(var LIBRARY NM)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE defined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

string(REPLACE "\n" ";" lines "${defined}")
set(names "")
set(foreign "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; absolute symbols (type A) are version nodes.
  if(line MATCHES "^[0-9a-fA-F]* +([A-Za-z]) +([^ ]+)$")
    set(type ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(type STREQUAL "A")
      continue()
    endif()
    list(APPEND names ${name})
    if(NOT name MATCHES "^RAKO_")
      list(APPEND foreign ${name})
    endif()
  endif()
endforeach()
if(foreign)
  list(JOIN foreign "\n  " text)
  message(FATAL_ERROR "exported symbols outside RAKO_*:\n  ${text}")
endif()

foreach(expected RAKO_Init RAKO_UnInit RAKO_Version RAKO_StatusText RAKO_MessageName RAKO_RemoteStatusName
                 RAKO_ConnHandleFromConnName RAKO_GetLastError
                 RAKO_OpenConnection RAKO_CloseConnection RAKO_CreateMsg RAKO_GEN_EXT_VERSION)
  if(NOT expected IN_LIST names)
    message(FATAL_ERROR "${expected} is not exported")
  endif()
endforeach()

# A library symbol left undefined would only fail when a host loads it.
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE undefined)
string(REGEX MATCHALL "[^ \n]*_ZN4rako[^ \n]*" unresolved "${undefined}")
if(unresolved)
  list(JOIN unresolved "\n  " text)
  message(FATAL_ERROR "library symbols left undefined:\n  ${text}")
endif()
list(LENGTH names count)
message(STATUS "${count} exported symbols, all RAKO_*")
