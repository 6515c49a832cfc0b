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

# The .pc file is written when it is installed, with the prefix of that
# installation (cmake --install --prefix included) as a normalised absolute
# path, so that the flags pkg-config gives read -I<prefix>/include and
# -L<prefix>/lib. The prefix placeholder survives this first configuration.
set(RAKO_PC_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(RAKO_PC_PREFIX "@RAKO_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/rako.pc.in ${PROJECT_BINARY_DIR}/rako.pc.in @ONLY)
install(CODE "
  get_filename_component(RAKO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  configure_file(\"${PROJECT_BINARY_DIR}/rako.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/rako.pc\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/pkgconfig/rako.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${RAKO_PC_INSTALL_DIR}\")
")
