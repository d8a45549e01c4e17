// parvelle-setup: the first-start step an installer did on Windows, run before the programs are
// started on a fresh account. No options; one line on standard error and exit code 1 on failure.

#include "model/AppSetup.h"

#include <cstdio>

int main()
{
    std::string error;
    if (!PrepareUserFolders(error)) {
        std::fprintf(stderr, "parvelle-setup: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
