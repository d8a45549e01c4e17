// parvelle-setup: the first-start step an installer did on Windows, run before the programs are
// started on a fresh account: the user's folders and the database file. No options; one line on
// standard error and exit code 1 on failure.

#include "database/setup/DatabaseSetup.h"
#include "platform/system/FileSizeLimit.h"
#include "platform/system/OpenFiles.h"

#include <cstdio>

int main()
{
    quillon::IgnoreFileSizeLimitSignal();
    quillon::RaiseOpenFileLimit();
    std::string error;
    if (!PrepareUserData(error)) {
        std::fprintf(stderr, "parvelle-setup: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
