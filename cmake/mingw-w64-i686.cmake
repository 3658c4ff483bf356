# SPDX-License-Identifier: MIT
# Cross-build for 32-bit Windows (Ostrel32) with Debian's i686-w64-mingw32 tools. The project
# adds -msse2 -mfpmath=sse for this processor, so no arithmetic runs on x87.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(OSTREL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
