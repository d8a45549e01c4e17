#pragma once
// The in-process message bus: listeners register by name, and a message is handed to every
// registered listener, in registration order, on the thread that sends it.

#include "model/core/StdList.h"

#include <mutex>
#include <string>

class CListener;
class CMsg;

class CMsgBox {
public:
    CMsgBox();
    // Unlinks every listener without deleting any: the box never owns its listeners.
    virtual ~CMsgBox();
    CMsgBox(const CMsgBox&) = delete;
    CMsgBox& operator=(const CMsgBox&) = delete;

    // The one box of the process, usable from the first static constructor to the last static
    // destructor (it is never destroyed, so a listener that removes itself late still finds it).
    static CMsgBox& Instance();

    // Names the listener and appends it. Ignored for a NULL listener, an empty name or a listener
    // that is already registered.
    void RegisterListener(const std::string& name, CListener* listener);
    // The listener when it is registered (compared by pointer), else NULL.
    CListener* FindListener(const CListener* listener) const;
    // Unlinks the listener without deleting it. Safe inside a broadcast, also for the listener that
    // is being called and for those after it: the walk skips the entry, which is dropped from the
    // list once the outermost broadcast has ended.
    void Remove(const CListener* listener);
    // Calls every registered listener with the message, in list order; a listener registered
    // during the walk gets the same message when the walk reaches it.
    void Broadcast(CMsg* msg);
    // Number of registered listeners.
    size_t GetCount() const;

private:
    void CompactUnlocked();

    // Re-entrant: a listener may register, remove or broadcast from inside its OnMsg.
    mutable std::recursive_mutex m_mutex;
    CStdList<CListener> m_listeners;
    // Depth of the broadcasts running on the thread that holds the lock; entries removed while it
    // is above 0 are set to NULL instead of erased, so no walk stands on a freed list node.
    int m_nBroadcastDepth = 0;
    bool m_bHasRemovedEntries = false;
};
