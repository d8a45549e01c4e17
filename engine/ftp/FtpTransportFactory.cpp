#include "engine/ftp/FtpTransportFactory.h"

#include "engine/ftp/CurlFtpTransport.h"

#include <mutex>
#include <utility>

namespace quillon {

namespace {

// Clients are made on the GUI thread and on the scheduler's worker thread.
std::mutex g_factoryLock;
FtpTransportFactory g_factory;

} // namespace

std::unique_ptr<CFtpTransport> CreateFtpTransport()
{
    FtpTransportFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory();
    return std::make_unique<CCurlFtpTransport>();
}

void SetFtpTransportFactoryForTesting(FtpTransportFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

} // namespace quillon
