# SPDX-License-Identifier: MIT
# Run by CPack after it has written the .deb (see cmake/packaging.cmake), for what CPack's deb
# generator cannot be told:
# - it adds postinst and postrm scripts that run ldconfig whenever a shared object lies in a
#   folder under /usr/lib. Plug-ins are no libraries on the linker's path, so the calls do
#   nothing (and Debian runs ldconfig from a trigger anyway); they are taken out again.
# - lintian's overrides (CPACK_OSTREL_LINTIAN_OVERRIDES), each with its reason, go to
#   /usr/share/lintian/overrides/ostrel, in the .deb only.
# The package is then built again from the same files, owned by root as before.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${deb}")
  endif()
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(EXISTS ${path})
      file(STRINGS ${path} commands REGEX "^[^#]")
      list(FILTER commands EXCLUDE REGEX "^(set -e|fi|if .*(configure|remove).*then|[ \t]*ldconfig[ \t]*)$")
      if(commands)
        message(FATAL_ERROR "${script} of ${deb} does more than run ldconfig: ${commands}")
      endif()
      file(REMOVE ${path})
    endif()
  endforeach()

  set(overrides usr/share/lintian/overrides/${CPACK_PACKAGE_NAME})
  get_filename_component(folder ${tree}/${overrides} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${CPACK_OSTREL_LINTIAN_OVERRIDES} ${tree}/${overrides})
  file(MD5 ${tree}/${overrides} sum)
  file(APPEND ${tree}/DEBIAN/md5sums "${sum}  ${overrides}\n")

  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb}
    OUTPUT_QUIET RESULT_VARIABLE status)
  file(REMOVE_RECURSE ${tree})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not build ${deb} again")
  endif()
endforeach()
