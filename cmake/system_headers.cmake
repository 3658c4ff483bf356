# SPDX-License-Identifier: MIT
# A plug-in format whose headers come from the system (LV2, LADSPA) is built where they are.
# OSTREL_<NAME> is AUTO (build it where the headers are found, else say in one line that it is
# skipped: a Mac has neither), ON (the headers must be found: the Linux CI asks this, so a
# missing package fails it) or OFF. Sets `out` to the headers' folder, or to nothing when the
# format is not built.
function(ostrel_find_format_headers name header package out)
  set(OSTREL_${name} AUTO CACHE STRING
    "Build the ${name} plug-in: AUTO where its headers are found, ON to require them, OFF")
  set_property(CACHE OSTREL_${name} PROPERTY STRINGS AUTO ON OFF)
  set(${out} "" PARENT_SCOPE)
  if(NOT OSTREL_${name} STREQUAL "ON" AND NOT OSTREL_${name} STREQUAL "AUTO")
    message(STATUS "${name}: skipped (OSTREL_${name}=${OSTREL_${name}})")
    return()
  endif()
  find_path(OSTREL_${name}_INCLUDE_DIR ${header})
  if(OSTREL_${name}_INCLUDE_DIR)
    set(${out} ${OSTREL_${name}_INCLUDE_DIR} PARENT_SCOPE)
  elseif(OSTREL_${name} STREQUAL "ON")
    message(FATAL_ERROR "${name} headers not found (${header}): scripts/install-deps.sh installs ${package}")
  else()
    message(STATUS "${name}: skipped, ${header} not found (install ${package} to build it)")
  endif()
endfunction()
