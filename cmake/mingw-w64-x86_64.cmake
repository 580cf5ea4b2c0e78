# Cross-building the Windows program from Linux with Debian's mingw-w64 (the
# POSIX-threads variant, whose C++ library has std::thread and friends).
# Tests built this way run under wine, the emulator CMake puts before each
# of them: TALMERUNE_WINE names its 64-bit loader.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian installs wine's 64-bit loader in wine's own folder, not on PATH.
if(NOT DEFINED TALMERUNE_WINE)
  find_program(TALMERUNE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT TALMERUNE_WINE)
    find_program(TALMERUNE_WINE NAMES wine64 wine)
  endif()
endif()
if(TALMERUNE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALMERUNE_WINE})
endif()
