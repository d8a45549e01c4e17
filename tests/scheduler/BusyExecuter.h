#pragma once
// The executer busy for as long as this object lives: another thread holds the executer lock, as
// a job or a schedule check does, so the dialog's lock waits run out.

#include "scheduler/LockExecuter.h"

#include <future>
#include <thread>

class BusyExecuter {
public:
    BusyExecuter()
        : m_thread([this] {
              const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
              m_held.set_value();
              m_release.get_future().wait();
          })
    {
        m_held.get_future().wait();
    }
    ~BusyExecuter()
    {
        m_release.set_value();
        m_thread.join();
    }
    BusyExecuter(const BusyExecuter&) = delete;
    BusyExecuter& operator=(const BusyExecuter&) = delete;

private:
    std::promise<void> m_held;
    std::promise<void> m_release;
    std::thread m_thread;
};
