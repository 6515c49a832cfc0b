cmake_minimum_required(VERSION 3.25)
# Fails when a version written outside CMake disagrees with the project's:
# RAKO_LIB_VERSION in RAKO.h (major * 100 + minor) and the Python package's
# __version__ (which its pyproject.toml reads). Run with -DVERSION=<x.y.z>
# -DHEADER=<RAKO.h> -DPYTHON_INIT=<__init__.py>.
foreach(var VERSION HEADER PYTHON_INIT)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.[0-9]+$")
  message(FATAL_ERROR "project version ${VERSION} is not major.minor.patch")
endif()
math(EXPR expected_header "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")

# The first line that holds the definition or assignment; "" when none does.
function(read_line file regex out)
  file(STRINGS ${file} lines REGEX "${regex}" LIMIT_COUNT 1)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

read_line(${HEADER} "^#define RAKO_LIB_VERSION " header_line)
if(NOT header_line MATCHES "^#define RAKO_LIB_VERSION +([0-9]+)u")
  message(FATAL_ERROR "RAKO_LIB_VERSION not found in ${HEADER}")
endif()
if(NOT CMAKE_MATCH_1 EQUAL expected_header)
  message(FATAL_ERROR "RAKO_LIB_VERSION is ${CMAKE_MATCH_1} in ${HEADER}; version ${VERSION} makes it ${expected_header}")
endif()

read_line(${PYTHON_INIT} "^__version__ *=" python_line)
if(NOT python_line MATCHES "^__version__ *= *\"([^\"]*)\"")
  message(FATAL_ERROR "__version__ not found in ${PYTHON_INIT}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "__version__ is ${CMAKE_MATCH_1} in ${PYTHON_INIT}; the project's version is ${VERSION}")
endif()
message(STATUS "RAKO.h and the Python package agree with version ${VERSION}")
