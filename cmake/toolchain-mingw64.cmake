# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, the
# variant with POSIX threads so that std::thread and std::mutex work.
# Programs and the DLL carry the C++ runtime and winpthread inside them, so
# nothing beside RAKO.dll has to be shipped; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RAKO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RAKO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RAKO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RAKO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RAKO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also takes winpthread from its archive instead of its DLL.
set(RAKO_STATIC_RUNTIME "-static-libgcc -static-libstdc++ -static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${RAKO_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${RAKO_STATIC_RUNTIME}")

# Windows programs built here run under Wine: ctest and test discovery go
# through this, with a private prefix in the build tree and no display.
find_program(RAKO_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(RAKO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEDEBUG=-all DISPLAY= WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${RAKO_WINE})
endif()
