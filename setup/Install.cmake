# `make install`: the two programs, the set-up step and the files of their installation folder
# ("Home", the folder the programs find beside their own executable), a desktop entry with its
# icon for each program, and an XDG autostart entry that starts Korvath at login. Everything is
# one component, so an install of it alone writes its own manifest (install_manifest_Parvelle.txt)
# and leaves the manifest of `make install` alone.
#
#   <prefix>/lib/parvelle/         parvelle, korvath, parvelle-setup, FINDCOMP.AVI ("Home")
#   <prefix>/bin/                  links to the three programs
#   <prefix>/share/applications/   parvelle.desktop, korvath.desktop
#   <prefix>/share/icons/hicolor/  parvelle.svg, korvath.png
#   <autostart folder>/            korvath.desktop (see desktop/InstallFolders.cmake)
#
# The manifest lists the paths as this install wrote them (below DESTDIR for a staged install),
# then the folders it made, so that `make uninstall` removes exactly those (see
# desktop/InstallFolders.cmake and desktop/InstallEntries.cmake).

set(QUILLON_HOME_DIR lib/parvelle)
set(QUILLON_MENU_DIR share/applications)
set(QUILLON_SVG_ICON_DIR share/icons/hicolor/scalable/apps)
set(QUILLON_PNG_ICON_DIR share/icons/hicolor/32x32/apps)
set(QUILLON_PROGRAMS parvelle korvath parvelle-setup)

foreach(program IN LISTS QUILLON_PROGRAMS)
  if(NOT TARGET ${program})
    message(FATAL_ERROR "install: the program ${program} is not part of this build")
  endif()
endforeach()

# What every piece of install code below is told: where things go, and where this build's
# manifest is.
set(install_places "set(QUILLON_HOME_DIR \"${QUILLON_HOME_DIR}\")
set(QUILLON_MENU_DIR \"${QUILLON_MENU_DIR}\")
set(QUILLON_SVG_ICON_DIR \"${QUILLON_SVG_ICON_DIR}\")
set(QUILLON_PNG_ICON_DIR \"${QUILLON_PNG_ICON_DIR}\")
set(QUILLON_MANIFEST_FOLDER \"${CMAKE_BINARY_DIR}\")")

# First of all, before anything is written: the folders that are not there yet.
install(CODE "${install_places}
include(\"${CMAKE_CURRENT_SOURCE_DIR}/desktop/InstallFolders.cmake\")" COMPONENT Parvelle)

install(TARGETS ${QUILLON_PROGRAMS} RUNTIME DESTINATION ${QUILLON_HOME_DIR} COMPONENT Parvelle)
install(FILES ${CMAKE_SOURCE_DIR}/app/resources/FINDCOMP.gif RENAME FINDCOMP.AVI
        DESTINATION ${QUILLON_HOME_DIR} COMPONENT Parvelle)

# The links in bin/ are relative, so the tree works wherever it is installed; a program started
# through one still finds its installation folder, as its own path is read with the links resolved.
set(links ${CMAKE_CURRENT_BINARY_DIR}/bin)
file(MAKE_DIRECTORY ${links})
foreach(program IN LISTS QUILLON_PROGRAMS)
  file(CREATE_LINK ../${QUILLON_HOME_DIR}/${program} ${links}/${program} SYMBOLIC)
  install(FILES ${links}/${program} DESTINATION bin COMPONENT Parvelle)
endforeach()

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/parvelle.svg
        DESTINATION ${QUILLON_SVG_ICON_DIR} COMPONENT Parvelle)
install(FILES ${CMAKE_SOURCE_DIR}/ui/resources/141.png RENAME korvath.png
        DESTINATION ${QUILLON_PNG_ICON_DIR} COMPONENT Parvelle)

# The entries name the installed files by the prefix of the install itself (cmake --install
# --prefix may differ from the configured one), so they are written at install time. Last of all,
# as it writes the manifest's list: no install rule of the build may follow it (setup/ holds all
# of them).
install(CODE "${install_places}
set(QUILLON_DESKTOP_SOURCE \"${CMAKE_CURRENT_SOURCE_DIR}/desktop\")
set(QUILLON_DESKTOP_WORK \"${CMAKE_CURRENT_BINARY_DIR}/desktop\")
include(\"${CMAKE_CURRENT_SOURCE_DIR}/desktop/InstallEntries.cmake\")" COMPONENT Parvelle)
