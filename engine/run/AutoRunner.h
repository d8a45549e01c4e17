#pragma once
// Brackets a run or one operation of it: message 9 and the runner's start (its progress bar shown)
// when made, the runner's finish (bar hidden, statistics line) and message 10 when it ends, also
// when the run leaves by an exception.
//
// T is the runner class; its own start and finish operations are called, not those of a class
// derived from it, so that a whole run and each of its operations can use the same runner object
// with their own bars.

#include "model/bus/MsgRun.h"

template <class T>
class CAutoRunner {
public:
    // The runner may be null: then only messages 9 and 10 go out.
    explicit CAutoRunner(T* runner) : m_pRunner(runner)
    {
        if (m_pRunner)
            m_pRunner->T::OnStart();
    }
    CAutoRunner(const CAutoRunner&) = delete;
    CAutoRunner& operator=(const CAutoRunner&) = delete;

    virtual ~CAutoRunner()
    {
        // A listener that fails now must not end the program from a destructor; message 10 still
        // follows when the member goes.
        try {
            if (m_pRunner)
                m_pRunner->T::OnFinish();
        } catch (...) {
        }
    }

private:
    CMsgRun m_run;
    T* m_pRunner;
};
