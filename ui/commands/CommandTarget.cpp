/*
 * Two maps from command id to handler, filled by the Add calls (a later call replaces the earlier
 * one) and read by the router through HandlesCommand, RunCommand and RunCommandUpdate.
 */
#include "ui/commands/CommandTarget.h"

namespace quillon {

void CCommandTarget::AddCommand(int id, Handler handler)
{
    m_handlers[id] = std::move(handler);
}

void CCommandTarget::AddCommandUpdate(int id, UpdateHandler handler)
{
    m_updates[id] = std::move(handler);
}

void CCommandTarget::AddCommandRange(int first, int last, const std::function<void(int)>& handler)
{
    // Each id gets its own closure: first 5, last 7 adds three entries calling handler(5), (6) and
    // (7); first above last adds none.
    for (int id = first; id <= last; ++id)
        m_handlers[id] = [handler, id] { handler(id); };
}

bool CCommandTarget::HandlesCommand(int id) const
{
    return m_handlers.count(id) != 0;
}

bool CCommandTarget::HasCommandUpdate(int id) const
{
    return m_updates.count(id) != 0;
}

bool CCommandTarget::RunCommand(int id) const
{
    const auto found = m_handlers.find(id);
    if (found == m_handlers.end())
        return false;
    // A copy: the handler may replace the target's handlers while it runs.
    const Handler handler = found->second;
    // An empty handler still counts as handled and gives TRUE.
    if (handler)
        handler();
    return true;
}

bool CCommandTarget::RunCommandUpdate(int id, CCommandState& state) const
{
    const auto found = m_updates.find(id);
    if (found == m_updates.end())
        return false;
    const UpdateHandler handler = found->second;
    if (handler)
        handler(state);
    return true;
}

} // namespace quillon
