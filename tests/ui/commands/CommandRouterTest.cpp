// The command router over targets in Parvelle's order: the pages of the active view's page set in
// list order, that view, the document, the frame, the application.

#include "GuiTest.h"

#include "ui/commands/CommandRouter.h"
#include "ui/commands/CommandTarget.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <set>
#include <string>
#include <vector>

using quillon::CCommandRouter;
using quillon::CCommandState;
using quillon::CCommandTarget;

namespace {

// The targets of a main window: two views with two pages each (the first page of each current).
struct Targets {
    CCommandTarget pageA1, pageA2, viewA, pageB1, pageB2, viewB, document, frame, application;
    bool activeA = true;
    std::vector<std::string> ran;

    std::map<std::string, CCommandTarget*> ByName()
    {
        return {{"pageA1", &pageA1}, {"pageA2", &pageA2}, {"viewA", &viewA}, {"pageB1", &pageB1},
            {"pageB2", &pageB2}, {"viewB", &viewB}, {"document", &document}, {"frame", &frame},
            {"application", &application}};
    }
    std::vector<CCommandTarget*> Order()
    {
        if (activeA)
            return {&pageA1, &pageA2, &viewA, &document, &frame, &application};
        return {&pageB1, &pageB2, &viewB, &document, &frame, &application};
    }
    void Handle(int id, const std::set<std::string>& names)
    {
        for (auto& [name, target] : ByName())
            if (names.count(name))
                target->AddCommand(id, [this, name = name] { ran.push_back(name); });
    }
};

} // namespace

class CommandRouterTest : public QObject {
    Q_OBJECT

private slots:
    void firstTargetInOrderRunsTheCommand();
    void unhandledCommandIsDisabledWhereverItShows();
    void firstUpdateHandlerSetsEnabledAndChecked();
    void statesAreRefreshedAfterEveryCommandAndBeforeAMenuOpens();
};

void CommandRouterTest::firstTargetInOrderRunsTheCommand()
{
    const struct {
        int command;
        std::set<std::string> handlers;
        bool activeA;
        const char* runs; // "" when nobody does
    } table[] = {
        {32774, {"document", "frame"}, true, "document"},
        {32772, {"pageA1", "viewA", "document"}, true, "pageA1"},
        // A page that is not the current one of its set still takes the command.
        {32776, {"pageB2", "viewB", "document"}, false, "pageB2"},
        // Pages and the view of the inactive view are not asked.
        {32778, {"pageA1", "viewA", "frame"}, false, "frame"},
        {32793, {"viewB", "application"}, false, "viewB"},
        {57664, {"application"}, true, "application"},
        {32779, {}, true, ""},
    };
    for (const auto& row : table) {
        Targets targets;
        targets.activeA = row.activeA;
        targets.Handle(row.command, row.handlers);
        CCommandRouter router;
        router.SetTargetOrder([&] { return targets.Order(); });
        const bool handled = router.Route(row.command);
        QCOMPARE(handled, std::string(row.runs) != "");
        const std::vector<std::string> expected =
            std::string(row.runs).empty() ? std::vector<std::string>() : std::vector<std::string>{row.runs};
        QVERIFY2(targets.ran == expected, row.runs);
        // The action runs the same way.
        targets.ran.clear();
        router.Action(row.command)->trigger();
        QVERIFY2(targets.ran == expected, row.runs);
    }
}

void CommandRouterTest::unhandledCommandIsDisabledWhereverItShows()
{
    Targets targets;
    targets.Handle(32774, {"document"});
    CCommandRouter router;
    router.SetTargetOrder([&] { return targets.Order(); });
    QToolBar toolBar;
    QMenu menu;
    for (int id : {32774, 32779}) {
        QAction* action = router.Action(id, QString("cmd %1").arg(id));
        toolBar.addAction(action);
        menu.addAction(action);
    }
    toolBar.show();
    QAction* run = router.FindAction(32774);
    QAction* stop = router.FindAction(32779);
    QCOMPARE(run->objectName(), QString("cmd32774"));
    QVERIFY(run->isEnabled());
    QVERIFY(!stop->isEnabled());
    QVERIFY(toolBar.widgetForAction(run)->isEnabled());
    QVERIFY(!toolBar.widgetForAction(stop)->isEnabled());
    // One action per id, whoever asks for it.
    QCOMPARE(router.Action(32779), stop);
    QCOMPARE(menu.actions().at(1), stop);

    // Once a target takes it, the next refresh enables it everywhere.
    targets.Handle(32779, {"frame"});
    router.UpdateAll();
    QVERIFY(stop->isEnabled());
    QVERIFY(toolBar.widgetForAction(stop)->isEnabled());
}

void CommandRouterTest::firstUpdateHandlerSetsEnabledAndChecked()
{
    Targets targets;
    targets.Handle(59409, {"frame"});
    targets.Handle(59410, {"frame"});
    // The page's update handler comes first and wins over the document's.
    targets.pageA2.AddCommandUpdate(59409, [](CCommandState& state) {
        state.Enable(true);
        state.SetCheck(1);
    });
    targets.document.AddCommandUpdate(59409, [](CCommandState& state) { state.Enable(false); });
    // An update handler may disable a command that a target handles.
    targets.document.AddCommandUpdate(59410, [](CCommandState& state) { state.Enable(false); });
    // And one that says nothing about enabling leaves it to the handlers.
    targets.document.AddCommandUpdate(32774, [](CCommandState& state) { state.SetCheck(0); });
    CCommandRouter router;
    router.SetTargetOrder([&] { return targets.Order(); });
    QToolBar toolBar;
    for (int id : {59409, 59410, 32774})
        toolBar.addAction(router.Action(id));
    toolBar.show();

    QAction* thumbnails = router.FindAction(59409);
    QVERIFY(thumbnails->isEnabled() && thumbnails->isCheckable() && thumbnails->isChecked());
    auto* button = qobject_cast<QToolButton*>(toolBar.widgetForAction(thumbnails));
    QVERIFY(button->isChecked() && button->isEnabled());
    QVERIFY(!router.FindAction(59410)->isEnabled());
    QVERIFY(!router.FindAction(32774)->isEnabled());
    QVERIFY(!router.FindAction(32774)->isChecked());

    // The active view's pages change, and with them the state.
    targets.activeA = false;
    router.UpdateAll();
    QVERIFY(!thumbnails->isEnabled());
}

void CommandRouterTest::statesAreRefreshedAfterEveryCommandAndBeforeAMenuOpens()
{
    Targets targets;
    bool busy = false;
    bool details = false;
    targets.document.AddCommand(32774, [&] { busy = true; });
    targets.document.AddCommandUpdate(32774, [&](CCommandState& state) { state.Enable(!busy); });
    targets.frame.AddCommand(32779, [&] { busy = false; });
    targets.frame.AddCommandUpdate(32779, [&](CCommandState& state) { state.Enable(busy); });
    targets.viewA.AddCommand(59411, [&] { details = !details; });
    targets.viewA.AddCommandUpdate(59411, [&](CCommandState& state) { state.SetCheck(details); });
    CCommandRouter router;
    router.SetTargetOrder([&] { return targets.Order(); });
    QAction* run = router.Action(32774);
    QAction* stop = router.Action(32779);
    QAction* view = router.Action(59411);
    QVERIFY(run->isEnabled() && !stop->isEnabled());
    run->trigger();
    QVERIFY(!run->isEnabled() && stop->isEnabled());
    stop->trigger();
    QVERIFY(run->isEnabled() && !stop->isEnabled());
    // The check mark is the handler's, whatever Qt did when the action was triggered.
    view->trigger();
    QVERIFY(view->isChecked());
    view->trigger();
    QVERIFY(!view->isChecked());

    QMenu menu;
    menu.addAction(run);
    router.WatchMenu(&menu);
    busy = true;
    QVERIFY(run->isEnabled());
    emit menu.aboutToShow();
    QVERIFY(!run->isEnabled());
}

QUILLON_GUI_TEST(CommandRouterTest)
#include "CommandRouterTest.moc"
