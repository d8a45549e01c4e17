#pragma once
// The in-process message bus: listeners register by name, and a message is handed to every
// registered listener, in registration order, on the thread that sends it.
//
// A transfer registers one listener per data file, so a run over a large tree has a great many of
// them alive, all reacting to the same message in the same way. Such listeners register through a
// shared delegate: they are named, found and counted like any other, but the delivery order holds
// the delegate once instead of each of them. Registering, removing and broadcasting therefore cost
// the same however many files a run holds.

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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
    // Names and registers the listener, whose messages go to the delegate: the delegate takes its
    // place at the end of the delivery order when the first of its listeners registers, receives
    // each message once, and leaves the order when the last of them is removed. For listeners
    // whose handling does not depend on which of them receives a message. Ignored as above, and
    // for a NULL delegate.
    void RegisterListener(const std::string& name, CListener* listener, CListener* delegate);
    // The listener when it is registered (compared by pointer), else NULL.
    CListener* FindListener(const CListener* listener) const;
    // Unlinks the listener without deleting it. Safe inside a broadcast, also for the listener that
    // is being called and for those after it: the walk skips the entry, which is dropped from the
    // order once the outermost broadcast has ended.
    void Remove(const CListener* listener);
    // Calls every registered listener (a delegate once for all of its listeners) with the message,
    // in order; a listener registered during the walk gets the same message when the walk reaches
    // it.
    void Broadcast(CMsg* msg);
    // Number of registered listeners (delegates are not counted unless registered themselves).
    size_t GetCount() const;

private:
    using Order = std::list<CListener*>;

    struct Registration {
        Order::iterator place; // the listener's own place, when it has no delegate
        CListener* delegate = nullptr;
    };
    struct DelegateUse {
        size_t listeners = 0;
        Order::iterator place;
    };

    Order::iterator Place(CListener* receiver);
    void Unplace(Order::iterator place);
    void ErasePendingUnlocked();

    // Re-entrant: a listener may register, remove or broadcast from inside its OnMsg.
    mutable std::recursive_mutex m_mutex;
    // The delivery order. std::list keeps every position valid while others are added or erased,
    // so each registration remembers its own and is removed without a search.
    Order m_order;
    std::unordered_map<const CListener*, Registration> m_registered;
    std::unordered_map<const CListener*, DelegateUse> m_delegates;
    // Depth of the broadcasts running on the thread that holds the lock; places given up while it
    // is above 0 are set to NULL and erased once it is back to 0, so no walk stands on a freed
    // list node.
    int m_nBroadcastDepth = 0;
    std::vector<Order::iterator> m_pendingErase;
};
