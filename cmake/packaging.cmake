# Release packages, made by scripts/package.sh with CPack from the install rules in
# cmake/install.cmake:
#   ostrel_<version>_amd64.deb       from the Linux tree, installing under /usr
#   Ostrel-<version>-windows.zip     from the two Windows trees together (package.sh names both)

# CPack installs what is built and builds nothing itself: package.sh builds first, and a Windows
# tree would otherwise build (and run under wine, for test discovery) its tests on the way.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VENDOR "tidewright")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ostrel audio effect: VST 2, VST 3, LV2 and CLAP plug-ins and command-line renderer")
set(CPACK_PACKAGE_CONTACT "tidewright <ostrel@tidewright.invalid>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Ostrel-${PROJECT_VERSION}-windows")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # ostrel_<version>_<architecture>.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)   # libsndfile, the C and C++ runtimes, as linked
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ostrel lowers the effective sample rate of a signal and reshapes what is left.\n"
    "This package holds the plug-ins for Linux hosts (VST 2 in /usr/lib/vst, VST 3 in\n"
    "/usr/lib/vst3/Ostrel.vst3, LV2 in /usr/lib/lv2/Ostrel.lv2, CLAP in /usr/lib/clap),\n"
    "the renderer ostrel, which runs audio files through\n"
    "them, and the Audio Unit module the renderer uses for channel counts other than\n"
    "stereo.")
endif()
include(CPack)
