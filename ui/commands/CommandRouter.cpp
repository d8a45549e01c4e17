/*
 * Keeps one QAction per command id and asks the program's target order each time: triggering an
 * action calls Route, which runs the first target that handles the id and then refreshes every
 * action through UpdateAll. Query lets the first update handler decide, and Update copies the
 * result onto the action, keeping the check mark in m_checked because Qt toggles checkable actions
 * itself.
 */
#include "ui/commands/CommandRouter.h"

#include "ui/commands/CommandTarget.h"

namespace quillon {

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {}

void CCommandRouter::SetTargetOrder(TargetOrder order)
{
    m_order = std::move(order);
}

std::vector<CCommandTarget*> CCommandRouter::Targets() const
{
    // Without an order no target is ever found, so every command is disabled and Route runs
    // nothing.
    return m_order ? m_order() : std::vector<CCommandTarget*>();
}

QString CCommandRouter::ActionName(int id)
{
    return QStringLiteral("cmd") + QString::number(id);
}

QAction* CCommandRouter::Action(int id)
{
    if (QAction* action = FindAction(id))
        return action;
    auto* action = new QAction(this);
    action->setObjectName(ActionName(id));
    connect(action, &QAction::triggered, this, [this, id] { Route(id); });
    m_actions.emplace(id, action);
    // A new action gets its state before it is returned, so it is never shown enabled without the
    // targets being asked.
    Update(id, action);
    return action;
}

QAction* CCommandRouter::Action(int id, const QString& text, const QKeySequence& shortcut)
{
    QAction* action = Action(id);
    action->setText(text);
    // An empty sequence leaves any shortcut set before.
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* CCommandRouter::FindAction(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

CCommandTarget* CCommandRouter::FindHandler(int id) const
{
    for (CCommandTarget* target : Targets())
        if (target && target->HandlesCommand(id))
            return target;
    return nullptr;
}

bool CCommandRouter::Route(int id)
{
    CCommandTarget* target = FindHandler(id);
    if (target)
        target->RunCommand(id);
    UpdateAll();
    return target != nullptr;
}

CCommandState CCommandRouter::Query(int id) const
{
    CCommandState state(id);
    // The first target with an update handler ends the search even if it set nothing, so a later
    // target's handler is never asked.
    for (CCommandTarget* target : Targets())
        if (target && target->RunCommandUpdate(id, state))
            break;
    // An update handler that only calls SetCheck(1) leaves enabling to this: checked, and enabled
    // only when some target handles the id.
    if (!state.IsEnableSet())
        state.Enable(FindHandler(id) != nullptr);
    return state;
}

void CCommandRouter::Update(int id, QAction* action)
{
    const CCommandState state = Query(id);
    action->setEnabled(state.IsEnabled());
    if (state.IsCheckSet()) {
        action->setCheckable(true);
        // Once a check is set the action stays checkable, and the stored mark serves updates where
        // no handler sets one.
        m_checked[id] = state.IsChecked();
    }
    // Qt flips a checkable action when it is triggered; the mark stays what a handler last set.
    if (action->isCheckable())
        action->setChecked(m_checked[id]);
}

void CCommandRouter::UpdateAll()
{
    for (const auto& [id, action] : m_actions)
        Update(id, action);
}

void CCommandRouter::WatchMenu(QMenu* menu)
{
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, &CCommandRouter::UpdateAll);
}

} // namespace quillon
