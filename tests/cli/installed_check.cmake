cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and runs the installed rako there:
# it finds the library beside its bin folder and, with no IDE named, the
# simulated IDE installed beside it. Arguments (-D): BUILD_DIR, WORK_DIR,
# PROJECT (a .dr2).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()
foreach(program rako rako-sim)
  if(NOT EXISTS "${prefix}/bin/${program}")
    message(FATAL_ERROR "${program} is not installed in ${prefix}/bin")
  endif()
endforeach()
# The bash completion goes where bash-completion looks, and knows the commands.
set(completion "${prefix}/share/bash-completion/completions/rako")
if(NOT EXISTS "${completion}")
  message(FATAL_ERROR "the bash completion is not installed as ${completion}")
endif()
file(READ "${completion}" completion_text)
if(NOT completion_text MATCHES "complete -o filenames -F _rako rako" OR NOT completion_text MATCHES "--rebuild")
  message(FATAL_ERROR "the installed bash completion does not complete rako's commands:\n${completion_text}")
endif()
set(ENV{RAKO_IDE} "")
execute_process(COMMAND "${prefix}/bin/rako" read "${PROJECT}" max_delay
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "max_delay = 3\n")
  message(FATAL_ERROR "installed rako (${rc}) printed:\n${out}\n${err}")
endif()
message(STATUS "installed rako runs the installed simulated IDE")
