/*
 * Sets SIGXFSZ to ignored for the whole process, with no flags and nothing added to its mask.
 */
#include "platform/system/FileSizeLimit.h"

#include <csignal>

namespace quillon {

void IgnoreFileSizeLimitSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace quillon
