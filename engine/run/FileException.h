#pragma once
// A read or write of a file that failed in the middle of a transfer. It leaves the copy, the step
// and the run; whoever runs the transfer catches it.

#include <stdexcept>
#include <string>

class CFileException : public std::runtime_error {
public:
    // The message names the path and the system's reason.
    CFileException(const std::string& message, const std::string& path, int error);

    const std::string& GetPath() const { return m_strPath; }
    int GetSystemError() const { return m_nError; }

private:
    std::string m_strPath;
    int m_nError;
};
