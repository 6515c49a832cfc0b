cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix, then builds and runs a host
# program against it twice: through find_package(RAKO) and through
# pkg-config, whose flags must name the prefix's folders plainly; and, with
# WITH_SIM, asks the installed simulated IDE for its help. Arguments (-D):
# BUILD_DIR, WORK_DIR, CONSUMER_DIR, GENERATOR, C_COMPILER, C_FLAGS,
# LINKER_FLAGS, PKG_CONFIG, WITH_SIM.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# CMake package.
run(${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${WORK_DIR}/cmake-consumer" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/cmake-consumer")
run("${WORK_DIR}/cmake-consumer/rako_consumer")
if(NOT run_output MATCHES "consumer ok")
  message(FATAL_ERROR "find_package consumer printed: ${run_output}")
endif()

# pkg-config.
file(GLOB_RECURSE pc_files "${prefix}/*/rako.pc")
list(LENGTH pc_files pc_count)
if(NOT pc_count EQUAL 1)
  message(FATAL_ERROR "expected one installed rako.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
run(${PKG_CONFIG} --cflags --libs rako)
string(STRIP "${run_output}" pc_flags)
get_filename_component(plain_prefix "${prefix}" ABSOLUTE)
string(FIND "${pc_flags}" "-I${plain_prefix}/include -L${plain_prefix}/" at)
if(NOT at EQUAL 0 OR pc_flags MATCHES "/\\.\\.?/")
  message(FATAL_ERROR "pkg-config flags are not the plain folders of ${plain_prefix}: ${pc_flags}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS} ${LINKER_FLAGS}")
string(REGEX MATCH "-L[^ ]+" libdir_flag "${run_output}")
string(SUBSTRING "${libdir_flag}" 2 -1 libdir)
run(${C_COMPILER} -std=c99 ${c_flags} "${CONSUMER_DIR}/main.c" ${pc_flags} "-Wl,-rpath,${libdir}"
    -o "${WORK_DIR}/pkg-consumer")
run("${WORK_DIR}/pkg-consumer")
if(NOT run_output MATCHES "consumer ok")
  message(FATAL_ERROR "pkg-config consumer printed: ${run_output}")
endif()

# The simulated IDE, for a host to talk to.
if(WITH_SIM)
  file(GLOB sim_program "${prefix}/bin/rako-sim" "${prefix}/bin/rako-sim.exe")
  if(NOT sim_program)
    message(FATAL_ERROR "rako-sim is not installed in ${prefix}/bin")
  endif()
  run(${sim_program} --help)
  if(NOT run_output MATCHES "^usage: rako-sim -j<mode> -s<port>")
    message(FATAL_ERROR "rako-sim --help printed: ${run_output}")
  endif()
  if(NOT EXISTS "${prefix}/share/rako/examples/project/blinky.dr2")
    message(FATAL_ERROR "the example project is not installed")
  endif()
endif()

message(STATUS "installed package works through find_package and pkg-config; rako-sim answers --help")
