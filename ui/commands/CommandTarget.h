#pragma once
// A window or object that takes commands: it lists, per command id, the handler that runs the
// command and the update handler that enables and checks it, as a message map did.

#include "ui/commands/CommandState.h"

#include <functional>
#include <unordered_map>

namespace quillon {

class CCommandTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCommandState&)>;

    virtual ~CCommandTarget() = default;

    // Replaces what the target had for the id.
    void AddCommand(int id, Handler handler);
    void AddCommandUpdate(int id, UpdateHandler handler);
    // The same handler for every id from first to last.
    void AddCommandRange(int first, int last, const std::function<void(int)>& handler);

    bool HandlesCommand(int id) const;
    bool HasCommandUpdate(int id) const;
    // Runs the handler; FALSE when the target has none.
    bool RunCommand(int id) const;
    // Runs the update handler; FALSE when the target has none.
    bool RunCommandUpdate(int id, CCommandState& state) const;

private:
    std::unordered_map<int, Handler> m_handlers;
    std::unordered_map<int, UpdateHandler> m_updates;
};

} // namespace quillon
