#pragma once
// Holds the executer mutex for the length of a scope, waiting for it at most the given time.

#include <chrono>

class CLockExecuter {
public:
    // The dialog's wait: the executer may be in the middle of a job or a schedule check.
    static constexpr int kDialogWaitMs = 5000;

    // Throws CLockExecuterException when the mutex is not free within timeoutMs.
    explicit CLockExecuter(int timeoutMs);
    ~CLockExecuter();
    CLockExecuter(const CLockExecuter&) = delete;
    CLockExecuter& operator=(const CLockExecuter&) = delete;
};
