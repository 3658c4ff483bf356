# SPDX-License-Identifier: MIT
# A Windows DLL's version resource (VERSIONINFO), compiled by MinGW's windres:
#   ostrel_add_windows_version(TARGET FORMAT FILE_NAME)
# gives TARGET the product, company, version, copyright and a file description naming the format
# and the word size ("Ostrel audio effect, VST 2 plug-in, 64-bit"), so Explorer's Details tab
# and installers tell the 32-bit and 64-bit DLLs apart.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

function(ostrel_add_windows_version target format file_name)
  math(EXPR bits "8 * ${CMAKE_SIZEOF_VOID_P}")
  set(_description "Ostrel audio effect, ${format} plug-in, ${bits}-bit")
  get_filename_component(_internal_name ${file_name} NAME_WE)
  set(_file_name ${file_name})
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _copyright REGEX "^Copyright ")
  string(APPEND _copyright ". Released under the MIT licence.")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
