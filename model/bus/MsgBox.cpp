#include "model/bus/MsgBox.h"

#include "model/bus/Listener.h"

CMsgBox::CMsgBox()
{
    m_listeners.SetOwnsElements(false);
}

CMsgBox::~CMsgBox()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_listeners.GetList().clear();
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
    if (FindListener(listener))
        return;
    listener->SetListenerName(name);
    m_listeners.AddTail(listener);
}

CListener* CMsgBox::FindListener(const CListener* listener) const
{
    if (!listener)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (CListener* entry : m_listeners) {
        if (entry == listener)
            return entry;
    }
    return nullptr;
}

void CMsgBox::Remove(const CListener* listener)
{
    if (!listener)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto& entries = m_listeners.GetList();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (*it != listener)
            continue;
        if (m_nBroadcastDepth > 0) {
            *it = nullptr;
            m_bHasRemovedEntries = true;
        } else {
            entries.erase(it);
        }
        return;
    }
}

void CMsgBox::Broadcast(CMsg* msg)
{
    if (!msg)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Leaves the depth right and compacts also when a listener throws.
    struct DepthGuard {
        CMsgBox& box;
        explicit DepthGuard(CMsgBox& owner) : box(owner) { ++box.m_nBroadcastDepth; }
        ~DepthGuard()
        {
            if (--box.m_nBroadcastDepth == 0 && box.m_bHasRemovedEntries)
                box.CompactUnlocked();
        }
    } depth(*this);

    // std::list keeps every iterator valid while entries are appended behind it, and removals
    // only clear entries during a walk, so the next position is always a live node.
    auto& entries = m_listeners.GetList();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (CListener* listener = *it)
            listener->OnMsg(msg);
    }
}

size_t CMsgBox::GetCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    size_t count = 0;
    for (const CListener* entry : m_listeners) {
        if (entry)
            ++count;
    }
    return count;
}

void CMsgBox::CompactUnlocked()
{
    m_listeners.GetList().remove(nullptr);
    m_bHasRemovedEntries = false;
}
