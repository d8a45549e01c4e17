/*
 * Gives the lock-timeout exception its fixed message text.
 */
#include "scheduler/LockExecuterException.h"

CLockExecuterException::CLockExecuterException() : std::runtime_error("CLockExecuter time out") {}
