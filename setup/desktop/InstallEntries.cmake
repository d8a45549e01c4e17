# Run by the install, last: writes the desktop entries of both programs and Korvath's autostart
# entry for the prefix being installed to and installs them, then sets the list the manifest is
# written from (desktop/InstallFolders.cmake ran first and found the autostart folder, the stage
# and the folders this install made).

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(home "${prefix}/${QUILLON_HOME_DIR}")
# The Exec key quotes the program's path; a path with a character that would need escaping there
# as well is refused rather than written into an entry that starts something else.
if(home MATCHES "[\"`$\\\\]")
  message(FATAL_ERROR "install: the prefix ${prefix} holds a character (\" ` $ \\) that a "
                      "desktop entry cannot name; choose another PREFIX")
endif()
set(QUILLON_EXEC_PARVELLE "\"${home}/parvelle\"")
set(QUILLON_EXEC_KORVATH "\"${home}/korvath\"")
set(QUILLON_ICON_PARVELLE "${prefix}/${QUILLON_SVG_ICON_DIR}/parvelle.svg")
set(QUILLON_ICON_KORVATH "${prefix}/${QUILLON_PNG_ICON_DIR}/korvath.png")

set(work "${QUILLON_DESKTOP_WORK}")
file(MAKE_DIRECTORY "${work}/applications" "${work}/autostart")
configure_file("${QUILLON_DESKTOP_SOURCE}/parvelle.desktop.in" "${work}/applications/parvelle.desktop"
               @ONLY)
configure_file("${QUILLON_DESKTOP_SOURCE}/korvath.desktop.in" "${work}/applications/korvath.desktop"
               @ONLY)
configure_file("${QUILLON_DESKTOP_SOURCE}/korvath-autostart.desktop.in"
               "${work}/autostart/korvath.desktop" @ONLY)
file(INSTALL DESTINATION "${prefix}/${QUILLON_MENU_DIR}" TYPE FILE
     FILES "${work}/applications/parvelle.desktop" "${work}/applications/korvath.desktop")
file(INSTALL DESTINATION "${QUILLON_AUTOSTART_FOLDER}" TYPE FILE
     FILES "${work}/autostart/korvath.desktop")

# The manifest names what this install wrote, where it wrote it: CMake lists the paths without
# the stage of a staged install, and uninstall would take them for files of the system. The
# folders it made follow, each with a trailing "/", deepest first. A stage that names no place
# (relative) leaves the list empty, so no uninstall removes anything by it.
if(QUILLON_STAGE_LISTED)
  set(listed "")
  foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(REGEX REPLACE "/+" "/" path "${QUILLON_STAGE}/${path}")
    list(APPEND listed "${path}")
  endforeach()
  list(SORT QUILLON_MADE_FOLDERS ORDER DESCENDING)
  foreach(folder IN LISTS QUILLON_MADE_FOLDERS)
    list(APPEND listed "${folder}/")
  endforeach()
  set(CMAKE_INSTALL_MANIFEST_FILES "${listed}")
else()
  message(STATUS "install: DESTDIR=$ENV{DESTDIR} is no absolute path; the manifest lists nothing "
                 "to remove, so uninstall leaves this install alone")
  set(CMAKE_INSTALL_MANIFEST_FILES "")
endif()
