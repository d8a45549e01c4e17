/*
 * Carries the archive's failure message through std::runtime_error's what().
 */
#include "engine/zip/ZipException.h"

CZipException::CZipException(const std::string& message) : std::runtime_error(message) {}
