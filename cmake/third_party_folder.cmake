# SPDX-License-Identifier: MIT
# Third-party code is used from where it lies, never copied into the project: a folder under
# shared/third_party beside this checkout or, when this checkout is a clone of a local repository,
# beside that repository (scripts/install-deps.sh clones what is missing there).
#
# ostrel_find_third_party(<result> <given> <folder> <marker> <what>) sets <result> to the folder
# that the cache variable named <given> names, which must hold the file <marker> (a fatal error
# says it holds no <what> otherwise); where <given> is empty, to the absolute path of the first
# candidate folder that holds <marker>, or to nothing.
function(ostrel_find_third_party result given folder marker what)
  if(${given})
    if(NOT EXISTS ${${given}}/${marker})
      message(FATAL_ERROR "${given}=${${given}} holds no ${what}")
    endif()
    set(${result} "${${given}}" PARENT_SCOPE)
    return()
  endif()
  set(relative shared/third_party/${folder})
  set(candidates ${PROJECT_SOURCE_DIR}/../${relative})
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} remote get-url origin
      OUTPUT_VARIABLE origin OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
    string(REGEX REPLACE "^file://" "" origin "${origin}")
    if(status EQUAL 0 AND IS_DIRECTORY "${origin}")
      list(APPEND candidates ${origin}/../${relative})
    endif()
  endif()
  set(found "")
  foreach(candidate ${candidates})
    if(EXISTS ${candidate}/${marker})
      get_filename_component(found ${candidate} ABSOLUTE)
      break()
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()
