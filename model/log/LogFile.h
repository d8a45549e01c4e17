#pragma once
// The process-wide log file. CLogFile objects are handles: every operation works on one shared
// state (file, path, pending text, enabled and open-failed flags), so callers create them freely.
// Lines collect in a buffer and reach the file on Flush, or in pieces while many lines come
// between flushes; the file is opened for appending only.

#include <string>

class CLogFile {
public:
    virtual ~CLogFile() = default;

    // Logging off, then on when one of the option text's tokens (split at '-', '/' and ' ')
    // equals the keyword ignoring case.
    static void EnableFromOptions(const std::string& options, const std::string& keyword);
    // Opens the file for appending (created when missing). An empty path means the open file, or
    // "<current folder>/<program>.log" when none is open. FALSE when logging is off, or an open
    // has failed since the last Close, or this open fails.
    static bool Open(const std::string& path);
    // Flushes pending text, closes the file and clears the open-failed flag.
    static bool Close();
    // Adds text to the buffer; nothing is written.
    static void Append(const std::string& text);
    // Appends the text and a line end; once about 64 KiB wait, they are flushed.
    static void AppendLine(const std::string& text);
    // Adds text to the buffer, then writes the whole buffer when logging is on and the file is
    // open. The buffer is emptied either way. FALSE when the write failed; the failure is counted
    // and never thrown.
    static bool Flush(const std::string& text = std::string());
    // The current local time as "'%m/%d/%Y %H:%M:%S'", quotes included.
    static std::string GetTimeStamp();
    // Flushes "%-10s : %s  %-50s\r\n" of the tag, the time stamp (or nothing) and the text.
    static bool WriteBanner(const std::string& tag, const std::string& text, bool withTime);
    // The banners are written only while logging is on and the file is open.
    static bool LogAppStart(const std::string& text);
    static bool LogOSVersion();
    // The banner followed by an empty line.
    static bool LogAppExit(const std::string& text);

    static bool IsEnabled();
    static bool IsOpen();
    static std::string GetPath();
    // The number of failed writes since the program started.
    static int GetWriteErrorCount();
};
