#include "platform/system/Guid.h"
#include "platform/system/RandomPool.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>

using namespace quillon;

// GUIDs keep their registry form and the random version's bits, and do not repeat, also across
// the refills of the pool.
TEST(RandomPoolTest, GuidsAreRandomVersionFourAndDistinct)
{
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string guid = NewGuidString();
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        EXPECT_TRUE(seen.insert(guid).second) << guid;
    }
}

// A child made by fork does not draw the bytes its parent draws next.
TEST(RandomPoolTest, AForkedChildDrawsOtherBytes)
{
    unsigned char first[8];
    FillRandomBytes(first, sizeof first); // the pool now holds unused bytes
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsigned char bytes[32];
        FillRandomBytes(bytes, sizeof bytes);
        const bool sent = ::write(fds[1], bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    unsigned char theirs[32] = {};
    const ssize_t got = ::read(fds[0], theirs, sizeof theirs);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof theirs));
    unsigned char ours[32];
    FillRandomBytes(ours, sizeof ours);
    EXPECT_NE(std::string(reinterpret_cast<char*>(ours), sizeof ours),
        std::string(reinterpret_cast<char*>(theirs), sizeof theirs));
}
