#pragma once
// The FTP connection the engine speaks to: log in, folders, listings, one remote file at a time
// moved block by block, and the server's replies. The FTP client, its nodes and the FTP source
// and file use only this interface; the libcurl implementation is CCurlFtpTransport, and tests may
// put a fake under them where a real server cannot show a fault.
//
// Remote paths are absolute ("/a/b"); a path without a leading "/" is taken below the current
// folder. A path or name holding CR, LF or NUL is refused before anything is sent, since it would
// smuggle commands onto the control connection.

#include "platform/files/FileInfo.h"

#include <cstddef>
#include <string>
#include <vector>

class CFtpLoginInfo;

namespace quillon {

// What one folder listing gave.
struct FtpListing {
    // Files, folders and links in the server's order; fullPath is the folder joined with the name.
    std::vector<FolderEntry> entries;
    // Names the server listed that no entry may carry ("", ".", "..", a name holding "/", "\",
    // CR, LF or NUL), once each in listing order, for the caller to report as skipped.
    std::vector<std::string> dropped;
    // Lines that were neither an entry nor a known header; they are skipped, never guessed.
    size_t unparsedLines = 0;
};

enum class FtpFileMode { Read, Write };

class CFtpTransport {
public:
    virtual ~CFtpTransport() = default;

    // Opens the control connection to the record's host address and port and logs in with its
    // login name and password (an empty login name logs in anonymously); passive mode 0 means
    // active. A connection already held is closed first. The working folder after login becomes
    // the current folder.
    virtual bool Connect(const CFtpLoginInfo& login) = 0;
    // Closes an open remote file without finishing it, then the connection. Nothing when there
    // is none.
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;

    // The current folder: the server's working folder after login, then the last folder entered.
    virtual bool GetCurrentDirectory(std::string& folder) = 0;
    // Enters the folder on the server; it becomes the current folder when the server agrees.
    virtual bool SetCurrentDirectory(const std::string& folder) = 0;
    virtual bool CreateDirectory(const std::string& folder) = 0;
    // Removes the folder (RMD); servers refuse one that holds anything.
    virtual bool RemoveDirectory(const std::string& folder) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
    // Asks the server for the file's modification time (MDTM): TRUE only when it names one, so
    // that it holds a file of that name, in whatever case its storage compares names. A refusal
    // proves nothing: no such file, a folder, or a server that does not know the command.
    virtual bool ConfirmsFile(const std::string& path) = 0;
    // Lists one folder. FALSE when the folder cannot be listed; the listing is then empty.
    virtual bool ListFolder(const std::string& folder, FtpListing& listing) = 0;

    // Opens one remote file for reading or writing in binary mode. Only one file is open at a
    // time, and no other command can be sent while it is.
    virtual bool OpenFile(const std::string& path, FtpFileMode mode) = 0;
    virtual bool IsFileOpen() const = 0;
    // Fills up to size bytes; bytesRead is 0 at the end of the file, which is reached only when
    // the server has confirmed the whole transfer. FALSE on any failure.
    virtual bool ReadFile(void* buffer, size_t size, size_t& bytesRead) = 0;
    // Hands every byte to the connection. FALSE on any failure.
    virtual bool WriteFile(const void* data, size_t size) = 0;
    // Finishes the open file: after writing, TRUE only when the server confirmed the upload;
    // after reading to the end, the same answer the end gave. A download closed before its end
    // is dropped and answers TRUE. TRUE when no file is open.
    virtual bool CloseFile() = 0;

    // The server's last reply, every line of it, as received (incoming replies only).
    virtual std::string GetLastResponse() const = 0;
    // Why the last failing call failed: the server's reply where it refused, otherwise what
    // went wrong on the connection. Never holds the password.
    virtual std::string GetErrorText() const = 0;
};

} // namespace quillon
