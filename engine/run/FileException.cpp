/*
 * Builds the exception from its message, keeping the path and system error code.
 */
#include "engine/run/FileException.h"

CFileException::CFileException(const std::string& message, const std::string& path, int error)
    : std::runtime_error(message), m_strPath(path), m_nError(error)
{
}
