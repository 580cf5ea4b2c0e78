# Removes what the last `cmake --install` of this build tree put in place,
# as its install_manifest.txt lists it: `cmake --build BUILD --target
# uninstall`. Run it as the install was run (sudo for /usr/local). Then the
# directories the install made (install_directories.txt beside the
# manifest, noted by note-new-directories.cmake) go, deepest first, each
# only when it is empty.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing; it is written by "
                      "cmake --install, and only what that put in place is removed.")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(name IN LISTS installed)
  set(path "$ENV{DESTDIR}${name}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  # A directory of the program's own, emptied now, goes too; the shared
  # ones (bin, share/man/man1) stay whatever they hold.
  get_filename_component(directory "${path}" DIRECTORY)
  get_filename_component(directory_name "${directory}" NAME)
  if(directory_name STREQUAL "talmerune" OR directory_name STREQUAL "examples")
    file(GLOB left "${directory}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${directory}")
      get_filename_component(parent "${directory}" DIRECTORY)
      get_filename_component(parent_name "${parent}" NAME)
      file(GLOB left "${parent}/*")
      if(parent_name STREQUAL "talmerune" AND NOT left)
        file(REMOVE_RECURSE "${parent}")
      endif()
    endif()
  endif()
endforeach()

get_filename_component(build_tree "${MANIFEST}" DIRECTORY)
if(EXISTS "${build_tree}/install_directories.txt")
  file(STRINGS "${build_tree}/install_directories.txt" made)
  # A child is longer than its parent: the longest first.
  set(by_depth "")
  foreach(directory IN LISTS made)
    string(LENGTH "${directory}" length)
    string(LENGTH "00000000${length}" padded)
    math(EXPR cut "${padded} - 8")
    string(SUBSTRING "00000000${length}" ${cut} 8 key)
    list(APPEND by_depth "${key} ${directory}")
  endforeach()
  list(SORT by_depth ORDER DESCENDING)
  set(standing "")
  foreach(entry IN LISTS by_depth)
    string(SUBSTRING "${entry}" 9 -1 directory)
    if(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
      file(GLOB left LIST_DIRECTORIES true "${directory}/*" "${directory}/.*")
      if(NOT left)
        message(STATUS "Removing ${directory}")
        file(REMOVE_RECURSE "${directory}")  # empty: only the directory goes
      else()
        list(APPEND standing "${directory}")
      endif()
    endif()
  endforeach()
  # What still stands (it holds another's files) is the install's still.
  list(JOIN standing "\n" text)
  file(WRITE "${build_tree}/install_directories.txt" "${text}\n")
endif()
