/*
 * Checks that CreateFtpTransport makes libcurl transports by default, calls the maker
 * SetFtpTransportFactoryForTesting installs while it is set, and goes back to libcurl once nullptr
 * clears it.
 */
#include "engine/ftp/FtpTransportFactory.h"

#include "engine/ftp/CurlFtpTransport.h"

#include <gtest/gtest.h>

using namespace quillon;

TEST(FtpTransportFactory, MakesLibcurlTransportsUnlessATestInstalledAMaker)
{
    EXPECT_NE(dynamic_cast<CCurlFtpTransport*>(CreateFtpTransport().get()), nullptr);

    int made = 0;
    SetFtpTransportFactoryForTesting([&made] {
        ++made;
        return std::make_unique<CCurlFtpTransport>(FtpTimeouts{500, 1, 1});
    });
    EXPECT_NE(CreateFtpTransport(), nullptr);
    EXPECT_EQ(made, 1);

    SetFtpTransportFactoryForTesting(nullptr);
    EXPECT_NE(dynamic_cast<CCurlFtpTransport*>(CreateFtpTransport().get()), nullptr);
    // Still 1: the cleared maker is never called again.
    EXPECT_EQ(made, 1);
}
