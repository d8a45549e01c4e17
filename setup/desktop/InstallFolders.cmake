# Run by the install before it writes anything: the folder of Korvath's autostart entry, and the
# folders this install is about to make, which its manifest lists so that uninstall takes them
# away again once they are empty (desktop/InstallEntries.cmake writes the manifest's list).
#
# The autostart folder: $QUILLON_AUTOSTART_DIR when set; else, for a prefix inside the user's
# home, the user's own ($XDG_CONFIG_HOME/autostart, or ~/.config/autostart), and for any other
# prefix the system's (/etc/xdg/autostart), which starts Korvath at every user's login.

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(QUILLON_AUTOSTART_FOLDER "$ENV{QUILLON_AUTOSTART_DIR}")
if(QUILLON_AUTOSTART_FOLDER STREQUAL "")
  set(user_home "$ENV{HOME}")
  string(REGEX REPLACE "/+$" "" user_home "${user_home}")
  string(LENGTH "${user_home}/" length)
  string(SUBSTRING "${prefix}/" 0 ${length} start)
  if(NOT user_home STREQUAL "" AND start STREQUAL "${user_home}/")
    set(config "$ENV{XDG_CONFIG_HOME}")
    if(NOT config MATCHES "^/")
      set(config "${user_home}/.config")
    endif()
    set(QUILLON_AUTOSTART_FOLDER "${config}/autostart")
  else()
    set(QUILLON_AUTOSTART_FOLDER "/etc/xdg/autostart")
  endif()
endif()

# A staged install (DESTDIR) writes below its stage, and its manifest names the staged paths, the
# ones it wrote. A relative stage names no place a later uninstall could find again: such an
# install lists nothing.
set(QUILLON_STAGE "$ENV{DESTDIR}")
string(REGEX REPLACE "/+$" "" QUILLON_STAGE "${QUILLON_STAGE}")
set(QUILLON_STAGE_LISTED TRUE)
if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT IS_ABSOLUTE "$ENV{DESTDIR}")
  set(QUILLON_STAGE_LISTED FALSE)
endif()

# The folders an earlier install from this build made and that are still there count as made by
# this one too, so that installing again over an install does not keep them for good.
if(CMAKE_INSTALL_COMPONENT)
  set(manifest "${QUILLON_MANIFEST_FOLDER}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(manifest "${QUILLON_MANIFEST_FOLDER}/install_manifest.txt")
endif()
set(made_before "")
if(EXISTS "${manifest}")
  file(STRINGS "${manifest}" listed_before)
  foreach(line IN LISTS listed_before)
    if(line MATCHES "^(/.*[^/])/$")
      list(APPEND made_before "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

set(QUILLON_MADE_FOLDERS "")
if(QUILLON_STAGE_LISTED)
  foreach(folder "${prefix}/${QUILLON_HOME_DIR}" "${prefix}/bin" "${prefix}/${QUILLON_MENU_DIR}"
                 "${prefix}/${QUILLON_SVG_ICON_DIR}" "${prefix}/${QUILLON_PNG_ICON_DIR}"
                 "${QUILLON_AUTOSTART_FOLDER}")
    string(REGEX REPLACE "/+" "/" folder "${QUILLON_STAGE}/${folder}")
    string(REGEX REPLACE "/$" "" folder "${folder}")
    # (The install's script runs under the old policies: no IN_LIST.)
    while(NOT folder STREQUAL "" AND NOT folder STREQUAL "/")
      list(FIND made_before "${folder}" earlier)
      if(EXISTS "${folder}" AND earlier EQUAL -1)
        break()
      endif()
      list(FIND QUILLON_MADE_FOLDERS "${folder}" known)
      if(known EQUAL -1)
        list(APPEND QUILLON_MADE_FOLDERS "${folder}")
      endif()
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
endif()
