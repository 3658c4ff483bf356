# SPDX-License-Identifier: MIT
# What the two Windows cross-builds share; each toolchain file sets OSTREL_MINGW_TRIPLE and the
# processor, then includes this. The compilers are the variant with POSIX threads: GoogleTest
# needs std::mutex, which the win32-thread variant of GCC 12 lacks.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${OSTREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSTREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OSTREL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OSTREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their C and C++ runtimes, so wine needs no MinGW DLLs on its path.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Test programs run under wine, with a prefix of their own in the build tree and wine's
# diagnostics off.
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all wine)
