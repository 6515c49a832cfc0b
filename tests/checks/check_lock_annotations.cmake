cmake_minimum_required(VERSION 3.25)
# Fails unless clang's thread-safety analysis accepts lock_annotations.cpp
# and rejects each of its faults. Run with -DCLANG=<clang++> -DSOURCE=<cpp>
# -DINCLUDE=<lib>.
foreach(var CLANG SOURCE INCLUDE)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

function(analyse out_result out_text)
  execute_process(
    COMMAND ${CLANG} -std=c++20 -fsyntax-only -Wthread-safety -Werror -I${INCLUDE} ${ARGN} ${SOURCE}
    RESULT_VARIABLE result ERROR_VARIABLE text OUTPUT_VARIABLE text)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

analyse(result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the correct uses were rejected:\n${text}")
endif()
foreach(fault UNGUARDED UNHELD_CALL READ_AFTER_UNLOCK UNHELD_RECURSIVE)
  analyse(result text -DRAKO_FAULT_${fault})
  if(result EQUAL 0 OR NOT text MATCHES "-Wthread-safety")
    message(FATAL_ERROR "fault ${fault} went unnoticed:\n${text}")
  endif()
endforeach()
message(STATUS "the analysis accepts the lock wrappers' uses and catches each fault")
