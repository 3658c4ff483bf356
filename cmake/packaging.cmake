# SPDX-License-Identifier: MIT
# Release packages, made by scripts/package.sh with CPack from the install rules of the tree
# (cmake/install.cmake and each format's own folder, vst3/ and ladspa/ among them):
#   ostrel_<version>_amd64.deb       from the Linux tree, installing under /usr
#   Ostrel-<version>-windows.zip     from the two Windows trees together (package.sh names both)

# CPack installs what is built and builds nothing itself: package.sh builds first, and a Windows
# tree would otherwise build (and run under wine, for test discovery) its tests on the way.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VENDOR "tidewright")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "lo-fi sample-rate reducer and tone shaper as audio plug-ins")
set(CPACK_PACKAGE_CONTACT "${OSTREL_PACKAGE_CONTACT}")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Ostrel-${PROJECT_VERSION}-windows")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
  return()
endif()

# ---- the .deb -------------------------------------------------------------------------------

# The .deb is complete or not made: what its description promises must be in this tree.
# package.sh refuses, and the package tests skip, with the line written here.
set(_required
  "ostrel|the renderer is not part of this build (needs libsndfile and CLI11)"
  "ostrel_vst2|the VST 2 plug-in is not part of this build"
  "ostrel_vst3|the VST 3 plug-in is not part of this build"
  "ostrel_clap|the CLAP plug-in is not part of this build (needs the CLAP 1.2.10 headers: see cmake/clap_sdk.cmake)"
  "ostrel_lv2|the LV2 plug-in is not part of this build (needs lv2-dev)"
  "ostrel_ladspa|the LADSPA plug-in is not part of this build (needs ladspa-sdk)"
  "ostrel_au|the Audio Unit is not part of this build (the renderer needs it for files that are not stereo, and it is built on Apple's AudioUnitSDK 1.4.0: see cmake/audio_unit_sdk.cmake)")
set(_missing "")
foreach(entry IN LISTS _required)
  string(REGEX MATCH "^([^|]*)\\|(.*)$" _ "${entry}")
  if(NOT TARGET ${CMAKE_MATCH_1})
    list(APPEND _missing "${CMAKE_MATCH_2}")
  endif()
endforeach()
set(OSTREL_PACKAGE_MISSING ${CMAKE_BINARY_DIR}/package/missing.txt)
if(_missing)
  list(JOIN _missing "; " _missing)
  file(WRITE ${OSTREL_PACKAGE_MISSING} "${_missing}\n")
else()
  file(REMOVE ${OSTREL_PACKAGE_MISSING})
endif()

# The Debian names for plug-ins of each format the package holds, so that a host's package can
# recommend "some LV2 plug-in" and find this one.
set(_provides "")
foreach(pair ostrel_lv2:lv2-plugin ostrel_ladspa:ladspa-plugin ostrel_vst2:vst-plugin
    ostrel_vst3:vst3-plugin ostrel_clap:clap-plugin)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 target)
  list(GET pair 1 name)
  if(TARGET ${target})
    list(APPEND _provides ${name})
  endif()
endforeach()
list(JOIN _provides ", " CPACK_DEBIAN_PACKAGE_PROVIDES)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # ostrel_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)   # libsndfile, the C and C++ runtimes, as linked
# Each line at most 80 characters, as Debian's tools show them.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ostrel lowers the effective sample rate of a signal and reshapes what is\n"
  "left: from a soft, rounded roll-off to hard, stepped and aliasing lo-fi\n"
  "grit, on drums, synths, voices or a whole mix. Four controls steer it:\n"
  "DownRez (how far the rate drops), Bright (smoothing before and after),\n"
  "Bassis (takes a smoothed copy away, thinning the low end) and Output.\n"
  "Every build gives the same output bit for bit.\n"
  ".\n"
  "This package holds the effect as plug-ins for Linux hosts: VST 3 and\n"
  "CLAP (Bitwig Studio, Reaper), LV2 (Ardour, Carla, Qtractor), LADSPA (sox,\n"
  "Audacity, ffmpeg) and VST 2, and ostrel, a command-line renderer that runs\n"
  "audio files of any channel count through it, with automation.")

# What CPack's deb generator cannot be told is done after it (cmake/deb_finish.cmake): the
# ldconfig calls it adds for plug-ins taken out, lintian's overrides put in.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_finish.cmake)
set(CPACK_OSTREL_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides)
include(CPack)
