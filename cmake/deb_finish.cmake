# SPDX-License-Identifier: MIT
# Run by CPack after it has written the .deb (see cmake/packaging.cmake), for what CPack's deb
# generator cannot be told:
# - it adds postinst and postrm scripts that run ldconfig whenever a shared object lies in a
#   folder under /usr/lib. Plug-ins are no libraries on the linker's path, so the calls do
#   nothing (and Debian runs ldconfig from a trigger anyway); they are taken out again.
# - lintian's overrides (CPACK_OSTREL_LINTIAN_OVERRIDES), each with its reason, go to
#   /usr/share/lintian/overrides/ostrel, in the .deb only.
# - its strip keeps the compilers' .comment section (their version strings); Debian's packages
#   strip it, as dh_strip does.
# The package is then built again from those files, owned by root as before, with md5sums
# written anew.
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

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    file(READ ${tree}/${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")  # an ELF file
      execute_process(COMMAND objcopy --remove-section=.comment ${tree}/${file}
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "objcopy could not strip .comment from ${file}")
      endif()
    endif()
    file(MD5 ${tree}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")

  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb}
    OUTPUT_QUIET RESULT_VARIABLE status)
  file(REMOVE_RECURSE ${tree})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not build ${deb} again")
  endif()
endforeach()
