#pragma once
// The signals that end a desktop program without asking anyone: SIGTERM (the session ends), SIGINT
// (Ctrl+C) and SIGHUP (the terminal it was started from is closed). Both programs end on each the
// way they end on Exit, so a run is stopped and unsaved changes are kept first; left to their
// default action they would end the process at once.

namespace quillon {

// Installs the handler (restarting the calls it interrupts) for each of them, all at once: one
// that comes meanwhile waits until every handler is in place. That holds for the whole process
// only while no other thread lets them through, so a program calls this before it starts a thread
// (Qt's application object starts the display's). A SIGHUP that is ignored when this is called
// (the program was started with nohup) stays ignored: the user asked for the program to outlive
// its terminal.
void CatchEndSignals(void (*handler)(int));
// Gives the signals it caught their default action back.
void ReleaseEndSignals();

} // namespace quillon
