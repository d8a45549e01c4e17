#pragma once
// The two scope helpers of the pages: a lock guard on a page's lock counter, and a redraw lock
// that turns a widget's updates off and restores them on every way out of the scope.

#include "model/bus/LockDialog.h"

#include <QPointer>
#include <QWidget>

using CFrmLockGuard = CLockDialogGuard;

class CRedrawLock {
public:
    // A null widget is allowed; then nothing is locked.
    explicit CRedrawLock(QWidget* widget) : m_pWidget(widget)
    {
        if (m_pWidget) {
            m_bWasEnabled = m_pWidget->updatesEnabled();
            m_pWidget->setUpdatesEnabled(false);
        }
    }
    ~CRedrawLock()
    {
        if (m_pWidget)
            m_pWidget->setUpdatesEnabled(m_bWasEnabled);
    }
    CRedrawLock(const CRedrawLock&) = delete;
    CRedrawLock& operator=(const CRedrawLock&) = delete;

private:
    QPointer<QWidget> m_pWidget;
    bool m_bWasEnabled = true;
};
