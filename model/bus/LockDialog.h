#pragma once
// The lock counter of a window that changes its own data: while it is above 0 the window ignores
// the notifications its own changes cause. Raise it with a CLockDialogGuard, so that every way
// out of the changing code, exceptions included, lowers it again.

class CLockDialog {
public:
    CLockDialog() = default;
    virtual ~CLockDialog() = default;

    bool IsLocked() const { return m_nLockCount > 0; }
    int GetLockCount() const { return m_nLockCount; }
    void IncrementLock() { ++m_nLockCount; }
    void DecrementLock() { --m_nLockCount; }

protected:
    int m_nLockCount = 0;
};

// Raises the counter of the given window for the length of a scope; a NULL window is allowed.
class CLockDialogGuard {
public:
    explicit CLockDialogGuard(CLockDialog* lock) : m_pLock(lock)
    {
        if (m_pLock)
            m_pLock->IncrementLock();
    }
    ~CLockDialogGuard()
    {
        if (m_pLock)
            m_pLock->DecrementLock();
    }
    CLockDialogGuard(const CLockDialogGuard&) = delete;
    CLockDialogGuard& operator=(const CLockDialogGuard&) = delete;

private:
    CLockDialog* m_pLock;
};
