# Run by the install: writes the desktop entries of both programs and Korvath's autostart entry
# for the prefix being installed to, and installs them (so they land in the install manifest).
#
# The autostart folder: $QUILLON_AUTOSTART_DIR when set; else, for a prefix inside the user's
# home, the user's own ($XDG_CONFIG_HOME/autostart, or ~/.config/autostart), and for any other
# prefix the system's (/etc/xdg/autostart), which starts Korvath at every user's login.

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
set(QUILLON_ICON_PARVELLE "${prefix}/share/icons/hicolor/scalable/apps/parvelle.svg")
set(QUILLON_ICON_KORVATH "${prefix}/share/icons/hicolor/32x32/apps/korvath.png")

set(autostart "$ENV{QUILLON_AUTOSTART_DIR}")
if(autostart STREQUAL "")
  set(user_home "$ENV{HOME}")
  string(REGEX REPLACE "/+$" "" user_home "${user_home}")
  string(LENGTH "${user_home}/" length)
  string(SUBSTRING "${prefix}/" 0 ${length} start)
  if(NOT user_home STREQUAL "" AND start STREQUAL "${user_home}/")
    set(config "$ENV{XDG_CONFIG_HOME}")
    if(NOT config MATCHES "^/")
      set(config "${user_home}/.config")
    endif()
    set(autostart "${config}/autostart")
  else()
    set(autostart "/etc/xdg/autostart")
  endif()
endif()

set(work "${QUILLON_DESKTOP_WORK}")
file(MAKE_DIRECTORY "${work}/applications" "${work}/autostart")
configure_file("${QUILLON_DESKTOP_SOURCE}/parvelle.desktop.in" "${work}/applications/parvelle.desktop"
               @ONLY)
configure_file("${QUILLON_DESKTOP_SOURCE}/korvath.desktop.in" "${work}/applications/korvath.desktop"
               @ONLY)
configure_file("${QUILLON_DESKTOP_SOURCE}/korvath-autostart.desktop.in"
               "${work}/autostart/korvath.desktop" @ONLY)
file(INSTALL DESTINATION "${prefix}/share/applications" TYPE FILE
     FILES "${work}/applications/parvelle.desktop" "${work}/applications/korvath.desktop")
file(INSTALL DESTINATION "${autostart}" TYPE FILE FILES "${work}/autostart/korvath.desktop")
