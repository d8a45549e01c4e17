/*
 * Keeps the delivery order as a list of receiver pointers beside two maps: registrations by
 * listener, and use counts by delegate. Registering appends a place, removing gives one up through
 * Unplace, and Broadcast walks the list under a recursive lock. A call made from inside OnMsg
 * therefore only sets places to NULL and queues them until the outermost broadcast ends.
 */
#include "model/bus/MsgBox.h"

#include "model/bus/Listener.h"

CMsgBox::CMsgBox() = default;

CMsgBox::~CMsgBox()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_pendingErase.clear();
    m_registered.clear();
    m_delegates.clear();
    m_order.clear();
}

CMsgBox& CMsgBox::Instance()
{
    // Made on first use and never destroyed: static listeners of any translation unit may register
    // before main and remove themselves after it.
    static CMsgBox* const box = new CMsgBox();
    return *box;
}

void CMsgBox::RegisterListener(const std::string& name, CListener* listener)
{
    if (!listener || name.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_registered.count(listener))
        return;
    // The place is made first and undone if the map insert throws, so the order never holds a
    // receiver that the map does not know.
    const Order::iterator place = Place(listener);
    try {
        m_registered.emplace(listener, Registration{place, nullptr});
    } catch (...) {
        Unplace(place);
        throw;
    }
    listener->SetListenerName(name);
}

void CMsgBox::RegisterListener(const std::string& name, CListener* listener, CListener* delegate)
{
    if (!listener || !delegate || name.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_registered.count(listener))
        return;
    // A delegate gets a place only when its first listener registers; later listeners only raise
    // its count.
    auto use = m_delegates.find(delegate);
    if (use == m_delegates.end()) {
        const Order::iterator place = Place(delegate);
        try {
            use = m_delegates.emplace(delegate, DelegateUse{0, place}).first;
        } catch (...) {
            Unplace(place);
            throw;
        }
    }
    try {
        m_registered.emplace(listener, Registration{Order::iterator(), delegate});
    } catch (...) {
        // Only a delegate placed by this call has a count of 0 here; one already serving other
        // listeners keeps its place.
        if (use->second.listeners == 0) {
            Unplace(use->second.place);
            m_delegates.erase(use);
        }
        throw;
    }
    // Counted only after the insert has succeeded, so a throwing insert leaves the count equal to
    // the number of registered listeners.
    ++use->second.listeners;
    listener->SetListenerName(name);
}

CListener* CMsgBox::FindListener(const CListener* listener) const
{
    if (!listener)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_registered.count(listener) ? const_cast<CListener*>(listener) : nullptr;
}

void CMsgBox::Remove(const CListener* listener)
{
    if (!listener)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_registered.find(listener);
    if (found == m_registered.end())
        return;
    // Copied before the erase, because the map node that holds it goes away.
    const Registration registration = found->second;
    m_registered.erase(found);
    if (!registration.delegate) {
        Unplace(registration.place);
        return;
    }
    const auto use = m_delegates.find(registration.delegate);
    // Example: three files share a delegate; the delegate leaves the order only when the third
    // file is removed and its count reaches 0.
    if (use != m_delegates.end() && --use->second.listeners == 0) {
        Unplace(use->second.place);
        m_delegates.erase(use);
    }
}

void CMsgBox::Broadcast(CMsg* msg)
{
    if (!msg)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Leaves the depth right and erases given-up places also when a listener throws.
    struct DepthGuard {
        CMsgBox& box;
        explicit DepthGuard(CMsgBox& owner) : box(owner) { ++box.m_nBroadcastDepth; }
        ~DepthGuard()
        {
            // Only the outermost broadcast erases, because an inner one that ends would free nodes
            // an outer walk still stands on.
            if (--box.m_nBroadcastDepth == 0)
                box.ErasePendingUnlocked();
        }
    } depth(*this);

    // Places are appended behind the walk and given up only by clearing them while it runs, so
    // the next position is always a live node and a late registration is reached.
    for (auto it = m_order.begin(); it != m_order.end(); ++it) {
        // A NULL entry is a place that was given up during this walk.
        if (CListener* listener = *it)
            listener->OnMsg(msg);
    }
}

size_t CMsgBox::GetCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_registered.size();
}

CMsgBox::Order::iterator CMsgBox::Place(CListener* receiver)
{
    return m_order.insert(m_order.end(), receiver);
}

void CMsgBox::Unplace(Order::iterator place)
{
    if (m_nBroadcastDepth > 0) {
        *place = nullptr;
        m_pendingErase.push_back(place);
    } else {
        m_order.erase(place);
    }
}

void CMsgBox::ErasePendingUnlocked()
{
    for (Order::iterator place : m_pendingErase)
        m_order.erase(place);
    m_pendingErase.clear();
}
