#pragma once
// Small helpers of the FTP windows: the start of the delete question, the wait cursor for the
// length of a scope, and the pump that repaints during a long load without taking user input.

#include <string>

// "Are you sure you want to delete", the start of every delete question.
std::string LoadDeletePrompt();

// The wait cursor of the user-interface service from construction to destruction.
class CWaitCursorScope {
public:
    CWaitCursorScope();
    ~CWaitCursorScope();
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
};

// Runs the waiting window events except the user's input: a click or a key pressed now could
// start a second load while the first is still building its tree.
void PumpPaintOnly();
