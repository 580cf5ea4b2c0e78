# Run by `cmake --install` before it puts anything in place: notes each
# directory of the install that does not exist yet (and each parent it
# will make on the way), so that the uninstall target removes, once they
# are empty, exactly the directories the install made and none it found.
# Set by the install code before it: TALMERUNE_INSTALL_DIRECTORIES (each
# relative to the prefix) and TALMERUNE_MADE_DIRECTORIES (the list's file,
# in the build tree). A directory noted by an earlier install that still
# stands stays in the list.
set(made "")
if(EXISTS "${TALMERUNE_MADE_DIRECTORIES}")
  file(STRINGS "${TALMERUNE_MADE_DIRECTORIES}" earlier)
  foreach(directory IN LISTS earlier)
    if(IS_DIRECTORY "${directory}")
      list(APPEND made "${directory}")
    endif()
  endforeach()
endif()
foreach(relative IN LISTS TALMERUNE_INSTALL_DIRECTORIES)
  if(IS_ABSOLUTE "${relative}")
    set(directory "$ENV{DESTDIR}${relative}")
  else()
    set(directory "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${relative}")
  endif()
  while(NOT EXISTS "${directory}")
    list(APPEND made "${directory}")
    get_filename_component(directory "${directory}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${TALMERUNE_MADE_DIRECTORIES}" "${text}\n")
