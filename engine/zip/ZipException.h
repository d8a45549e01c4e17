#pragma once
// A failure of the archive being written: it could not be created, an entry could not be opened,
// written or finished, or the archive could not be completed. The message carries the library's
// own reason. After one, the archive is lost: nothing is left at its path.

#include <stdexcept>
#include <string>

class CZipException : public std::runtime_error {
public:
    explicit CZipException(const std::string& message);
};
