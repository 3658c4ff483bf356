# SPDX-License-Identifier: MIT
# Cross-build for 64-bit Windows (Ostrel64) with Debian's x86_64-w64-mingw32 tools.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(OSTREL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
