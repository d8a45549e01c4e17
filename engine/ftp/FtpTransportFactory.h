#pragma once
// Where FTP clients get their transport: libcurl with the standard time-outs, or, in a test, a
// maker the test installed (a fake that shows faults no real server can, or libcurl with short
// time-outs).

#include "engine/ftp/FtpTransport.h"

#include <functional>
#include <memory>

namespace quillon {

using FtpTransportFactory = std::function<std::unique_ptr<CFtpTransport>()>;

std::unique_ptr<CFtpTransport> CreateFtpTransport();

// Installs the maker for tests; an empty function restores libcurl.
void SetFtpTransportFactoryForTesting(FtpTransportFactory factory);

} // namespace quillon
