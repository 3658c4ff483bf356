# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and so what the release packages hold (CPack packages every
# install rule of the tree).
#
# Linux (PREFIX is /usr/local by default, /usr in the .deb):
#   PREFIX/bin/ostrel                 the renderer
#   PREFIX/share/man/man1/ostrel.1.gz its manual page
#   PREFIX/share/bash-completion/completions/ostrel   its bash completion
#   OSTREL_VST2_INSTALL_DIR/Ostrel.so the VST 2 plug-in, where hosts look: PREFIX/lib/vst
#   PREFIX/lib/ostrel/OstrelAU.so     the Audio Unit module, loaded by no Linux host but ostrel
#   PREFIX/share/doc/ostrel/          the read-me, the licence and notices as a Debian copyright
#                                     file, and the changelog as changelog.gz
#   PREFIX/lib/lv2/Ostrel.lv2/        the LV2 bundle, whose rules are in lv2/CMakeLists.txt
#   PREFIX/lib/ladspa/ostrel.so       the LADSPA plug-in, whose rule is in ladspa/CMakeLists.txt
#   OSTREL_CLAP_INSTALL_DIR/Ostrel.clap the CLAP plug-in, where hosts look: PREFIX/lib/clap
#                                     (for one user, ~/.clap)
# The renderer finds the plug-ins installed with it (see tools/plugin_location.h).
#
# macOS: Ostrel.component where Audio Unit hosts look for it, for the user who configured the
# build (~/Library/Audio/Plug-Ins/Components) or, with OSTREL_AU_SYSTEM_INSTALL, for every user
# (/Library/Audio/Plug-Ins/Components, which needs an administrator); the CLAP bundle Ostrel.clap
# in OSTREL_CLAP_INSTALL_DIR, by default that user's ~/Library/Audio/Plug-Ins/CLAP; the rest as
# on Linux.
#
# Windows (the zip): Ostrel64.dll or Ostrel32.dll, the CLAP plug-in as CLAP-64bit/Ostrel.clap
# or CLAP-32bit/Ostrel.clap, and from the 64-bit tree the read-me that says where hosts look
# (%COMMONPROGRAMFILES%\CLAP for CLAP) and LICENSE.txt, the licence and the notices of the
# third-party code the DLLs contain (cmake/notices.cmake), both with Windows' line ends.

# Every binary a package may hold; the notices name the third-party code of those this tree
# builds.
set(OSTREL_PACKAGED_TARGETS ostrel ostrel_vst2 ostrel_vst3 ostrel_clap ostrel_lv2 ostrel_ladspa
  ostrel_au)

if(WIN32)
  if(TARGET ostrel_vst2)
    install(TARGETS ostrel_vst2 LIBRARY DESTINATION . RUNTIME DESTINATION .)
  endif()
  if(TARGET ostrel_clap)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(clap_folder CLAP-64bit)
    else()
      set(clap_folder CLAP-32bit)
    endif()
    install(TARGETS ostrel_clap LIBRARY DESTINATION ${clap_folder} RUNTIME DESTINATION ${clap_folder})
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-readme.txt.in
      ${CMAKE_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
    ostrel_write_notices(${CMAKE_BINARY_DIR}/package/LICENSE.txt CRLF ${OSTREL_PACKAGED_TARGETS})
    install(FILES ${CMAKE_BINARY_DIR}/package/README.txt ${CMAKE_BINARY_DIR}/package/LICENSE.txt
      DESTINATION .)
  endif()
  return()
endif()

# For one user, set this to $HOME/.vst (an absolute path is used as it is).
# A string, not a path: CMake would make a relative path given on the command line absolute.
set(OSTREL_VST2_INSTALL_DIR lib/vst CACHE STRING
  "Where the VST 2 plug-in is installed (relative to the prefix, or absolute such as $HOME/.vst)")

if(TARGET ostrel)
  install(TARGETS ostrel RUNTIME DESTINATION bin)
  install(FILES ${CMAKE_BINARY_DIR}/tools/ostrel.1.gz DESTINATION share/man/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/ostrel-completion.bash DESTINATION share/bash-completion/completions
    RENAME ostrel)
endif()
if(TARGET ostrel_vst2)
  install(TARGETS ostrel_vst2 LIBRARY DESTINATION ${OSTREL_VST2_INSTALL_DIR})
endif()
option(OSTREL_AU_SYSTEM_INSTALL
  "macOS: install the Audio Unit for every user (/Library/...) rather than for this one (~/Library/...)" OFF)
if(TARGET ostrel_au AND APPLE AND NOT OSTREL_AU_STANDINS)
  if(OSTREL_AU_SYSTEM_INSTALL)
    set(au_install_dir /Library/Audio/Plug-Ins/Components)
  else()
    set(au_install_dir $ENV{HOME}/Library/Audio/Plug-Ins/Components)
  endif()
  # Its own component, so that `cmake --install build --component audio_unit` installs the
  # component alone after building only it.
  install(TARGETS ostrel_au LIBRARY DESTINATION ${au_install_dir} COMPONENT audio_unit)
elseif(TARGET ostrel_au)
  install(TARGETS ostrel_au LIBRARY DESTINATION lib/ostrel)
endif()
if(APPLE)
  set(clap_default_dir $ENV{HOME}/Library/Audio/Plug-Ins/CLAP)
else()
  set(clap_default_dir lib/clap)
endif()
set(OSTREL_CLAP_INSTALL_DIR ${clap_default_dir} CACHE STRING
  "Where the CLAP plug-in is installed (relative to the prefix, or absolute such as $HOME/.clap)")
if(TARGET ostrel_clap)
  install(TARGETS ostrel_clap LIBRARY DESTINATION ${OSTREL_CLAP_INSTALL_DIR}
    BUNDLE DESTINATION ${OSTREL_CLAP_INSTALL_DIR})
endif()
# The licence and notices and the changelog, where Debian keeps them; the changelog compressed
# as Debian asks, without a time stamp, so that the same sources give the same package.
set(_doc ${CMAKE_BINARY_DIR}/package/doc)
ostrel_write_debian_copyright(${_doc}/copyright ${OSTREL_PACKAGED_TARGETS})
ostrel_write_debian_changelog(${_doc}/changelog)
execute_process(COMMAND gzip -9 -n -c ${_doc}/changelog OUTPUT_FILE ${_doc}/changelog.gz
  RESULT_VARIABLE _gzip)
if(NOT _gzip EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${_doc}/changelog")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${_doc}/copyright ${_doc}/changelog.gz
  DESTINATION share/doc/ostrel)
