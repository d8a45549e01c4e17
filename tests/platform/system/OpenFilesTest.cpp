/*
 * Runs in a forked child so that the test process keeps its own limit, and checks two things: that
 * FreeDescriptors counts what is left of the soft open-file limit, and that RaiseOpenFileLimit
 * lifts the soft limit to the hard one. Exit code 77 marks a system where the limit cannot be set,
 * and the parent turns it into a skip.
 */
#include "platform/system/OpenFiles.h"
#include "platform/files/FileDescriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace quillon;

namespace {

// The soft limit goes up to the hard one, and what is left of it counts the descriptors open.
TEST(OpenFilesTest, TheLimitIsRaisedAndWhatIsLeftCounted)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 200)
            ::_exit(77);
        limit.rlim_cur = 100;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(77);
        const size_t free = FreeDescriptors();
        std::vector<CUniqueFd> open;
        for (int i = 0; i < 10; ++i)
            open.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        // With the soft limit at 100, the descriptors already open leave between 50 and 100 free,
        // and the ten just opened must lower the count by exactly 10.
        if (free > 100 || free < 50 || FreeDescriptors() != free - 10)
            ::_exit(1);
        RaiseOpenFileLimit();
        rlimit raised {};
        if (::getrlimit(RLIMIT_NOFILE, &raised) != 0 || raised.rlim_cur != limit.rlim_max)
            ::_exit(2);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "the descriptor limit cannot be set here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
