#pragma once
// Runs and enables commands the way the class library's message maps did. Each command id has one
// QAction (objectName "cmd" + the id), which menus, tool bars and shortcuts share. A command goes
// to the targets in the order the program gives (Parvelle: the pages of the active view's page set
// in list order, that view, the document, the frame, the application; Korvath: the dialog, then
// the application); the first that handles it runs it. The first target with an update handler for
// the id sets enabled and checked; without one, a command is enabled exactly when some target
// handles it, so menus and tool bars may list commands nobody takes yet.

#include "ui/commands/CommandState.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace quillon {

class CCommandTarget;

class CCommandRouter : public QObject {
    Q_OBJECT
public:
    using TargetOrder = std::function<std::vector<CCommandTarget*>()>;

    explicit CCommandRouter(QObject* parent = nullptr);

    // Asked again for every command and every update, so it always gives the current targets.
    void SetTargetOrder(TargetOrder order);

    // The command's action, made on first use.
    QAction* Action(int id);
    // The action with its text and shortcut.
    QAction* Action(int id, const QString& text, const QKeySequence& shortcut = QKeySequence());
    // Null when the id has no action yet.
    QAction* FindAction(int id) const;
    static QString ActionName(int id);

    // Runs the command on the first target that handles it, then brings every action up to date.
    // FALSE when no target handles it.
    bool Route(int id);
    // The target that would run the command, or null.
    CCommandTarget* FindHandler(int id) const;
    // Enabled and checked as the targets say now.
    CCommandState Query(int id) const;
    // Sets enabled and checked of every action; the programs call it after each change that can
    // alter them (after every command, before a menu opens, when the tool bar is refreshed).
    void UpdateAll();
    // Brings the menu's actions up to date each time before it opens.
    void WatchMenu(QMenu* menu);

private:
    void Update(int id, QAction* action);
    std::vector<CCommandTarget*> Targets() const;

    TargetOrder m_order;
    std::map<int, QAction*> m_actions;
    std::map<int, bool> m_checked;
};

} // namespace quillon
