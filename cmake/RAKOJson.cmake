# JSON for the command-line host and its tests: Debian's nlohmann-json3-dev,
# a headers-only library, as the target rako_json.
add_library(rako_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # The cross build must not search the host's /usr/include as a whole (its
  # C library headers would shadow the target's): only the library's own
  # folder is shown to the compiler, through a link in the build tree.
  find_path(RAKO_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT RAKO_NLOHMANN_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (./scripts/deps.sh)")
  endif()
  set(RAKO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${RAKO_HOST_HEADERS})
  file(CREATE_LINK ${RAKO_NLOHMANN_JSON_INCLUDE}/nlohmann ${RAKO_HOST_HEADERS}/nlohmann SYMBOLIC)
  target_include_directories(rako_json SYSTEM INTERFACE ${RAKO_HOST_HEADERS})
else()
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(rako_json INTERFACE nlohmann_json::nlohmann_json)
endif()
