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
#   <autostart folder>/            korvath.desktop (see desktop/InstallEntries.cmake)

set(QUILLON_HOME_DIR lib/parvelle)
set(QUILLON_PROGRAMS parvelle korvath parvelle-setup)

foreach(program IN LISTS QUILLON_PROGRAMS)
  if(NOT TARGET ${program})
    message(FATAL_ERROR "install: the program ${program} is not part of this build")
  endif()
endforeach()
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
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT Parvelle)
install(FILES ${CMAKE_SOURCE_DIR}/ui/resources/141.png RENAME korvath.png
        DESTINATION share/icons/hicolor/32x32/apps COMPONENT Parvelle)

# The entries name the installed files by the prefix of the install itself (cmake --install
# --prefix may differ from the configured one), so they are written at install time.
install(CODE "set(QUILLON_DESKTOP_SOURCE \"${CMAKE_CURRENT_SOURCE_DIR}/desktop\")
set(QUILLON_DESKTOP_WORK \"${CMAKE_CURRENT_BINARY_DIR}/desktop\")
set(QUILLON_HOME_DIR \"${QUILLON_HOME_DIR}\")
include(\"${CMAKE_CURRENT_SOURCE_DIR}/desktop/InstallEntries.cmake\")" COMPONENT Parvelle)
