#!/bin/sh
# Runs one GUI test under a virtual X display that has a system tray: xvfb-run makes the display,
# trayer is started on it first and ended by its pid once the test is done. The test itself waits,
# with a bound, until the tray is there.
exec xvfb-run -a sh -c '
  trayer --edge bottom --align right --widthtype request --expand false >/dev/null 2>&1 &
  tray=$!
  QT_QPA_PLATFORM=xcb "$@"
  status=$?
  kill "$tray" 2>/dev/null
  wait "$tray" 2>/dev/null
  exit "$status"' run-with-tray "$@"
