#pragma once
// System helpers of the data model: the user's folders, file checks, the message boxes with their
// fixed captions, the message pump, and the display of a run text in the text viewer.

#include <string>

// The user's temporary folder, with its final "/".
std::string GetTempFolder();
// The user's documents folder, no final separator; empty when there is none.
std::string GetPersonalFolder();
// The user's application data folder, no final separator; empty when there is none.
std::string GetAppDataRoot();
// TRUE when the path names an existing entry that is not a folder.
bool FileExists(const std::string& path);

// Handles waiting window events; FALSE as soon as the program is asked to quit.
bool PumpMessages();
// Caption "Error", error icon, OK.
void ErrorBox(const std::string& text);
// Caption "Confirmation" unless one is given; Yes, No, Cancel; returns the button (6, 7 or 2).
int ConfirmBox(const std::string& text, const std::string& caption = std::string());
// Caption "Warning" unless one is given; OK, no icon.
void WarningBox(void* owner, const std::string& text, const std::string& caption = std::string());
// Owned by the window; caption "Error" unless one is given, error icon, OK.
void ErrorBox(void* owner, const std::string& text, const std::string& caption = std::string());
// Owned by the window; caption "Message" unless one is given; OK, no icon.
void InfoBox(void* owner, const std::string& text, const std::string& caption = std::string());

// Writes the text to "Info.txt" in the per-user runtime folder (mode 0600, every CR turned into a
// blank), closes it and opens it in the desktop's viewer. Nothing is reported when the file cannot
// be written (then no viewer starts) or the viewer cannot be started.
void ShowTextInNotepad(const std::string& text);
