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

# Fails unless the first line of file that matches pattern captures
# expected (what names the value in the message).
function(expect_in file pattern expected what)
  file(STRINGS ${file} lines REGEX "${pattern}" LIMIT_COUNT 1)
  if(NOT lines MATCHES "${pattern}")
    message(FATAL_ERROR "${what} not found in ${file}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL expected)
    message(FATAL_ERROR "${what} is ${CMAKE_MATCH_1} in ${file}; version ${VERSION} makes it ${expected}")
  endif()
endfunction()

expect_in(${HEADER} "^#define RAKO_LIB_VERSION +([0-9]+)u" ${expected_header} RAKO_LIB_VERSION)
expect_in(${PYTHON_INIT} "^__version__ *= *\"([^\"]*)\"" ${VERSION} __version__)
message(STATUS "RAKO.h and the Python package agree with version ${VERSION}")
