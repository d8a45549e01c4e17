#pragma once
// The ids of the bus messages, the progress commands of message MSG_PROGRESS and its bars.

// Message ids (CSingleMsg::GetId).
constexpr int MSG_RUN_START = 9;                // a = 0
constexpr int MSG_RUN_END = 10;                 // a = 0
constexpr int MSG_WAIT = 11;                    // a = 1 show, 0 hide; b = the text, "" on hide
constexpr int MSG_STATUS = 13;                  // payload = a copy of the CLogStatus record
constexpr int MSG_STOP = 15;                    // a = 1; b = 1 when the program ends
constexpr int MSG_PROGRESS = 16;                // code = command, c = bar
constexpr int MSG_FTP_TEMPLATE_SELECTED = 18;   // a = the template node or NULL
constexpr int MSG_FTP_NODE_CHOSEN = 19;         // a = the FTP tree node or NULL
constexpr int MSG_FTP_TEMPLATE_RELABELLED = 20; // a = the node; the receiver answers 1
constexpr int MSG_FTP_SITE_ADDED = 21;          // a = the new node; the receiver answers 1
constexpr int MSG_FTP_FIELD_EDITED = 22;        // a = the property number, b = the new text
constexpr int MSG_FTP_SITE_LOADED = 23;

// Progress commands (the code of MSG_PROGRESS).
constexpr int PROGRESS_SHOW = 2;      // a = 1
constexpr int PROGRESS_HIDE = 3;      // a = 0; the position goes back to 0
constexpr int PROGRESS_TEXT = 4;      // a = the text (note bar only)
constexpr int PROGRESS_POSITION = 6;  // a = the position, b = a text about the item or 0
constexpr int PROGRESS_RANGE = 7;     // the range is 0 to b
constexpr int PROGRESS_PUMP = 8;      // result: 0 while the receiver's run is active, 1 when idle

// Progress bars (the c argument of MSG_PROGRESS).
constexpr int PROGRESS_BAR_FILE = 0;     // the bytes of one file
constexpr int PROGRESS_BAR_TRANSFER = 1; // the files of one operation
constexpr int PROGRESS_BAR_RUN = 2;      // the operations of the whole run
