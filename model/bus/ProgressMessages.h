#pragma once
// Shortcuts that send one progress command for the file bar (0) and the transfer bar (1). The run
// bar's helpers belong to the run guard.

#include <string>

// Bar 0: one file's bytes.
void ShowFileProgress();
void SetFileProgress(int position, const std::string& text);

// Bar 1: the files of one operation.
void ShowTransferProgress();
void HideTransferProgress();
void SetTransferProgress(int position, const std::string& text);
