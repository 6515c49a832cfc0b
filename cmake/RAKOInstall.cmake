# Installation: the shared library, its header, a CMake package giving
# RAKO::RAKO, and a pkg-config file. The static pieces inside the library
# are linked privately and never installed; a shared library's private
# links do not reach its exported interface.
include(CMakePackageConfigHelpers)

set(RAKO_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/RAKO)

install(TARGETS RAKO EXPORT RAKOTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT RAKOTargets
  NAMESPACE RAKO::
  FILE RAKOTargets.cmake
  DESTINATION ${RAKO_CMAKE_INSTALL_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/RAKOConfig.cmake.in
  ${PROJECT_BINARY_DIR}/RAKOConfig.cmake
  INSTALL_DESTINATION ${RAKO_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RAKOConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RAKOConfig.cmake ${PROJECT_BINARY_DIR}/RAKOConfigVersion.cmake
  DESTINATION ${RAKO_CMAKE_INSTALL_DIR})

# The .pc file finds its prefix from its own place, so that an install
# under another prefix (cmake --install --prefix) stays correct.
set(RAKO_PC_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH RAKO_PC_TO_PREFIX /prefix/${RAKO_PC_INSTALL_DIR} /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/rako.pc.in ${PROJECT_BINARY_DIR}/rako.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rako.pc DESTINATION ${RAKO_PC_INSTALL_DIR})
