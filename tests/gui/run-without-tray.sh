#!/bin/sh
# Runs one GUI test under a virtual X display that has no system tray; a test that needs one later
# starts it itself.
exec xvfb-run -a sh -c 'QT_QPA_PLATFORM=xcb exec "$@"' run-without-tray "$@"
