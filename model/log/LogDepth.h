#pragma once
// The indentation of log lines: one '-' per level in front of a status record's name. The runners
// raise it after a record that opens a step and lower it before the record that closes it. It is
// process-wide and belongs to the state of the transfer run, which keeps it through these calls.

int GetLogDepth();
void SetLogDepth(int depth);
