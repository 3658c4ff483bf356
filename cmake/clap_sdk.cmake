# SPDX-License-Identifier: MIT
# The CLAP headers (C, header only), and for the tests clap-helpers (C++, header only), used from
# where they lie: OSTREL_CLAP_DIR and OSTREL_CLAP_HELPERS_DIR, or else the folders
# shared/third_party/clap-1.2.10 and shared/third_party/clap-helpers found beside this checkout
# or beside its origin (see third_party_folder.cmake). Defines the interface targets clap_headers
# and, where clap-helpers is found, clap_helpers.

set(OSTREL_CLAP_DIR "" CACHE PATH
  "The CLAP headers: a clone of https://github.com/free-audio/clap at tag 1.2.10")
set(OSTREL_CLAP_HELPERS_DIR "" CACHE PATH
  "clap-helpers, for the tests: a clone of https://github.com/free-audio/clap-helpers at a61bcdf")

include(${CMAKE_CURRENT_LIST_DIR}/third_party_folder.cmake)

ostrel_find_third_party(OSTREL_CLAP OSTREL_CLAP_DIR clap-1.2.10 include/clap/clap.h "CLAP headers")

if(NOT OSTREL_CLAP)
  message(STATUS "CLAP: skipped, the CLAP 1.2.10 headers were not found (set OSTREL_CLAP_DIR to "
    "a clone of https://github.com/free-audio/clap at tag 1.2.10, or run scripts/install-deps.sh)")
  return()
endif()
message(STATUS "CLAP: the headers at ${OSTREL_CLAP}")
add_library(clap_headers INTERFACE)
target_include_directories(clap_headers SYSTEM INTERFACE ${OSTREL_CLAP}/include)

ostrel_find_third_party(OSTREL_CLAP_HELPERS OSTREL_CLAP_HELPERS_DIR clap-helpers
  include/clap/helpers/host.hh clap-helpers)
if(OSTREL_CLAP_HELPERS)
  message(STATUS "CLAP: clap-helpers at ${OSTREL_CLAP_HELPERS}")
  add_library(clap_helpers INTERFACE)
  target_include_directories(clap_helpers SYSTEM INTERFACE ${OSTREL_CLAP_HELPERS}/include)
  target_link_libraries(clap_helpers INTERFACE clap_headers)
else()
  message(STATUS "CLAP: clap-helpers not found, the CLAP host tests are skipped")
endif()
