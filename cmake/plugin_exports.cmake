# SPDX-License-Identifier: MIT
# Limits what a plug-in module exports to its entry points, in its linker's own terms: on ELF a
# version script (GNU ld's, which lld and gold read too) that makes every other symbol local,
# the SDK's and the core's included, and --no-undefined; on Mach-O an exported-symbols list, in
# which C names carry a leading underscore. Windows modules name their exports in a
# module-definition file instead, so there this does nothing.
function(ostrel_export_only target)
  set(names ${ARGN})
  if(APPLE)
    list(TRANSFORM names PREPEND _)
    list(JOIN names "\n" content)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_exported_symbols.txt)
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}\n")
    target_link_options(${target} PRIVATE -Wl,-exported_symbols_list,${list_file})
  elseif(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    list(JOIN names "; " content)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.map)
    file(CONFIGURE OUTPUT ${list_file} CONTENT "{\n  global: ${content};\n  local: *;\n};\n")
    target_link_options(${target} PRIVATE -Wl,--version-script=${list_file} -Wl,--no-undefined)
  else()
    return()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list_file})
  set_property(TARGET ${target} PROPERTY OSTREL_EXPORT_LIST ${list_file})
endfunction()
