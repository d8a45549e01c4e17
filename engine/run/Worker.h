#pragma once
// A runner that a run guard starts and finishes; both steps do nothing unless a runner says so.

class CWorker {
public:
    CWorker() = default;
    CWorker(const CWorker&) = default;
    CWorker& operator=(const CWorker&) = default;
    virtual ~CWorker() = default;

    virtual void OnStart();
    virtual void OnFinish();
};
