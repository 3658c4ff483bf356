# SPDX-License-Identifier: MIT
# The release version is set in one place, project(VERSION) in CMakeLists.txt. Every form a
# format asks for is derived here, and common/version.h hands them to the code:
#   OSTREL_VST2_VENDOR_VERSION  a decimal number, MAJOR MINOR PP: 1.0.0 is 1000, 1.2.3 is 1203
#   OSTREL_AU_VERSION           major, minor and patch in 16, 8 and 8 bits: 1.0.0 is 0x00010000
#   OSTREL_WINDOWS_VERSION      the four numbers of a Windows version resource: 1,0,0,0
# (LV2's minor and micro versions are derived in lv2/turtle.cpp.)
foreach(part MAJOR MINOR PATCH)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    message(FATAL_ERROR "project(VERSION) must give MAJOR.MINOR.PATCH")
  endif()
endforeach()
if(PROJECT_VERSION_MINOR GREATER 9 OR PROJECT_VERSION_PATCH GREATER 99)
  message(FATAL_ERROR "the VST 2 vendor version holds a minor version up to 9 and a patch up to "
    "99; ${PROJECT_VERSION} needs another mapping")
endif()
math(EXPR OSTREL_VST2_VENDOR_VERSION
  "1000 * ${PROJECT_VERSION_MAJOR} + 100 * ${PROJECT_VERSION_MINOR} + ${PROJECT_VERSION_PATCH}")
math(EXPR OSTREL_AU_VERSION
  "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
  OUTPUT_FORMAT HEXADECIMAL)
set(OSTREL_WINDOWS_VERSION
  "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

configure_file(${PROJECT_SOURCE_DIR}/common/version.h.in
  ${CMAKE_BINARY_DIR}/generated/common/version.h @ONLY)
# Every target links the build flags, so every target finds "common/version.h".
target_include_directories(ostrel_build_flags INTERFACE ${CMAKE_BINARY_DIR}/generated)
