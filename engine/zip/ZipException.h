#pragma once
// A failure of the archive being written: it could not be created, an entry could not be opened,
// written or finished, or the archive could not be completed. The message carries the system's
// reason. After one, the new archive is lost; whatever stood at its path stays as it was.

#include <stdexcept>
#include <string>

class CZipException : public std::runtime_error {
public:
    explicit CZipException(const std::string& message);
};
