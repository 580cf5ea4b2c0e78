# Removes what the last `cmake --install` of this build tree put in place,
# as its install_manifest.txt lists it: `cmake --build BUILD --target
# uninstall`. Run it as the install was run (sudo for /usr/local).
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
