# SPDX-License-Identifier: MIT
# The licence and notices every binary package carries, written from one list: the third-party
# code compiled into Ostrel's binaries, an entry each, with the targets that contain it. A
# package's notices name what its own binaries contain and nothing else:
#   ostrel_write_notices(OUT CRLF|LF TARGETS...)      plain text: Ostrel's licence, then each
#                                                     contained entry with its full licence text
#                                                     (the Windows zip, the macOS bundles)
#   ostrel_write_debian_copyright(OUT TARGETS...)     the same as a machine-readable Debian
#                                                     copyright file (the .deb)
#   ostrel_write_debian_changelog(OUT)                CHANGELOG.md as a Debian changelog
#   ostrel_bundle_notices(TARGET)                     the plain text as LICENSE.txt in a macOS
#                                                     bundle target's Resources
# Headers that declare an interface only and compile to no code of their own (LV2's, LADSPA's)
# are not listed: a binary contains nothing of them. The CLAP headers do carry inline code.

# Who answers for the packages: the .deb's maintainer, the changelog's signature.
set(OSTREL_PACKAGE_CONTACT "tidewright <ostrel@tidewright.invalid>")

# ostrel_third_party(NAME TITLE ... URL ... COPYRIGHT ... SPDX <licence id>
#                    FOLDER <variable holding its folder> LICENSE_FILE <file in that folder>
#                    TARGETS <targets that contain it>)
function(ostrel_third_party name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TITLE;URL;COPYRIGHT;SPDX;FOLDER;LICENSE_FILE" "TARGETS")
  set_property(GLOBAL APPEND PROPERTY OSTREL_THIRD_PARTY ${name})
  foreach(field TITLE URL COPYRIGHT SPDX FOLDER LICENSE_FILE TARGETS)
    set_property(GLOBAL PROPERTY OSTREL_THIRD_PARTY_${name}_${field} "${arg_${field}}")
  endforeach()
endfunction()

ostrel_third_party(AudioUnitSDK
  TITLE "Apple's AudioUnitSDK 1.4.0" URL https://github.com/apple/AudioUnitSDK
  COPYRIGHT "2000-2025 Apple Inc." SPDX Apache-2.0
  FOLDER OSTREL_AUDIOUNITSDK LICENSE_FILE LICENSE.txt
  TARGETS ostrel_au)
ostrel_third_party(clap
  TITLE "CLAP 1.2.10, the plug-in interface's headers" URL https://github.com/free-audio/clap
  COPYRIGHT "2021 Alexandre BIQUE" SPDX MIT
  FOLDER OSTREL_CLAP LICENSE_FILE LICENSE
  TARGETS ostrel_clap)
if(WIN32)
  # Every Windows DLL links its runtimes statically (they must import Windows' own DLLs only),
  # and with them mingw-w64's C runtime start-up code and winpthreads. Debian's record of
  # mingw-w64's licences is the notice.
  set(OSTREL_MINGW_W64_NOTICES /usr/share/doc/mingw-w64-common CACHE PATH
    "A folder holding mingw-w64's licences as the file copyright (Debian's mingw-w64-common)")
  ostrel_third_party(mingw-w64
    TITLE "The MinGW-w64 runtime: C runtime start-up code and winpthreads, linked into the DLLs"
    URL https://www.mingw-w64.org
    COPYRIGHT "the mingw-w64 project and the authors named below"
    SPDX "ZPL-2.1, MIT and others, file by file as below"
    FOLDER OSTREL_MINGW_W64_NOTICES LICENSE_FILE copyright
    TARGETS ostrel_vst2 ostrel_vst3 ostrel_clap)
endif()
# clap-helpers serves the CLAP host tests only and is compiled into no binary of a package.

# ---- reading the list -----------------------------------------------------------------------

# The entries compiled into any of the targets given that this build has, in list order.
function(_ostrel_contained out)
  get_property(names GLOBAL PROPERTY OSTREL_THIRD_PARTY)
  set(found "")
  foreach(name ${names})
    get_property(in GLOBAL PROPERTY OSTREL_THIRD_PARTY_${name}_TARGETS)
    foreach(target ${in})
      if(TARGET ${target} AND target IN_LIST ARGN)
        list(APPEND found ${name})
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(_ostrel_field out name field)
  get_property(value GLOBAL PROPERTY OSTREL_THIRD_PARTY_${name}_${field})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The file names of those of the targets given that this build has, as the packages hold them.
function(_ostrel_binaries out)
  set(names "")
  foreach(target ${ARGN})
    if(TARGET ${target})
      get_target_property(name ${target} OUTPUT_NAME)
      if(NOT name)
        set(name ${target})
      endif()
      get_target_property(suffix ${target} SUFFIX)
      if(NOT suffix)
        set(suffix ${CMAKE_SHARED_MODULE_SUFFIX})
      endif()
      list(APPEND names ${name}${suffix})
    endif()
  endforeach()
  list(JOIN names ", " names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The text of an entry's licence file, from the folder the build found it in.
function(_ostrel_licence_text out name)
  _ostrel_field(folder_variable ${name} FOLDER)
  _ostrel_field(file ${name} LICENSE_FILE)
  set(path "${${folder_variable}}/${file}")
  if(NOT ${folder_variable} OR NOT EXISTS "${path}")
    message(FATAL_ERROR "notices: ${name} is compiled in, but its licence ${file} was not found "
      "(${folder_variable} is '${${folder_variable}}')")
  endif()
  file(READ "${path}" text)
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# ---- the writers ----------------------------------------------------------------------------

function(ostrel_write_notices output line_ends)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  set(text "Ostrel ${PROJECT_VERSION}\n\nOstrel is released under the MIT licence:\n\n${licence}")
  _ostrel_contained(names ${ARGN})
  if(names)
    string(APPEND text "\n\nThis build of Ostrel contains the following third-party code, under "
      "its own licence.\n")
  endif()
  foreach(name ${names})
    _ostrel_field(title ${name} TITLE)
    _ostrel_field(url ${name} URL)
    _ostrel_field(copyright ${name} COPYRIGHT)
    _ostrel_field(spdx ${name} SPDX)
    _ostrel_licence_text(licence_text ${name})
    string(APPEND text "\n----------------------------------------------------------------------\n"
      "${title}\n${url}\nCopyright ${copyright}\nLicence: ${spdx}\n\n${licence_text}\n")
  endforeach()
  if(line_ends STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE ${output} "${text}")
endfunction()

function(ostrel_bundle_notices target)
  set(notices ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources/LICENSE.txt)
  ostrel_write_notices(${notices} LF ${target})
  target_sources(${target} PRIVATE ${notices})
  set_source_files_properties(${notices} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
endfunction()

# A licence text as the body of a Debian copyright paragraph: each line indented by one space,
# an empty line as " .".
function(_ostrel_debian_body out text)
  string(REGEX REPLACE "\n\n+" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

function(ostrel_write_debian_copyright output)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  # The copyright line goes to the Copyright field; the rest is the licence's text.
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
  set(holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n+" "" mit_text "${licence}")
  string(STRIP "${mit_text}" mit_text)
  set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Ostrel\nUpstream-Contact: ${OSTREL_PACKAGE_CONTACT}\n\n"
    "Files: *\nCopyright: ${holder}\nLicense: MIT\n")
  set(licences MIT)
  _ostrel_contained(names ${ARGN})
  foreach(name ${names})
    _ostrel_field(title ${name} TITLE)
    _ostrel_field(url ${name} URL)
    _ostrel_field(copyright ${name} COPYRIGHT)
    _ostrel_field(spdx ${name} SPDX)
    _ostrel_field(in ${name} TARGETS)
    list(APPEND licences ${spdx})
    _ostrel_binaries(binaries ${in})
    string(APPEND text "\nFiles: third_party/${name}/*\nCopyright: ${copyright}\nLicense: ${spdx}\n"
      "Comment: ${title},\n ${url},\n compiled into ${binaries}.\n")
  endforeach()
  # Each licence once. Debian ships some texts itself, in /usr/share/common-licenses; those are
  # referred to there, the others are given whole.
  list(REMOVE_DUPLICATES licences)
  foreach(spdx ${licences})
    if(spdx STREQUAL "MIT")
      _ostrel_debian_body(body "${mit_text}")
    elseif(EXISTS /usr/share/common-licenses/${spdx})
      set(body " On Debian systems, the complete text of this licence is in\n"
        " /usr/share/common-licenses/${spdx}.")
      string(CONCAT body ${body})
    else()
      message(FATAL_ERROR "notices: no Debian text for the licence ${spdx}")
    endif()
    string(APPEND text "\nLicense: ${spdx}\n${body}\n")
  endforeach()
  string(CONCAT text ${text})
  file(WRITE ${output} "${text}")
endfunction()

# The day of the week of a date, for the changelog's RFC 5322 dates (Zeller's congruence).
function(_ostrel_weekday out year month day)
  if(month LESS 3)
    math(EXPR month "${month} + 12")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR k "${year} % 100")
  math(EXPR j "${year} / 100")
  math(EXPR h "(${day} + (13 * (${month} + 1)) / 5 + ${k} + ${k} / 4 + ${j} / 4 + 5 * ${j}) % 7")
  list(GET _ostrel_weekdays ${h} name)  # h = 0 is Saturday
  set(${out} ${name} PARENT_SCOPE)
endfunction()
set(_ostrel_weekdays Sat Sun Mon Tue Wed Thu Fri)
set(_ostrel_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# CHANGELOG.md's releases, `## VERSION (YYYY-MM-DD)` and their `- ` items (continued on
# indented lines), as Debian changelog entries. The newest must be this version.
function(ostrel_write_debian_changelog output)
  set(source ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines)
  set(text "")
  set(version "")
  set(trailer "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9.]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      if(NOT version AND NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "CHANGELOG.md: the newest release is ${CMAKE_MATCH_1}, the project "
          "is ${PROJECT_VERSION}")
      endif()
      set(version ${CMAKE_MATCH_1})
      string(APPEND text "${trailer}")
      math(EXPR month "${CMAKE_MATCH_3}")
      math(EXPR day "${CMAKE_MATCH_4}")
      _ostrel_weekday(weekday ${CMAKE_MATCH_2} ${month} ${day})
      math(EXPR month_index "${month} - 1")
      list(GET _ostrel_months ${month_index} month_name)
      string(APPEND text "ostrel (${version}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${OSTREL_PACKAGE_CONTACT}  ${weekday}, ${CMAKE_MATCH_4} ${month_name} "
        "${CMAKE_MATCH_2} 00:00:00 +0000\n\n")
      string(CONCAT trailer ${trailer})
    elseif(version AND line MATCHES "^- (.*)$")
      string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(version AND line MATCHES "^  +(.*)$")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(NOT version)
    message(FATAL_ERROR "CHANGELOG.md holds no release")
  endif()
  string(APPEND text "${trailer}")
  string(STRIP "${text}" text)
  file(WRITE ${output} "${text}\n")
endfunction()
