#pragma once
// What Korvath's window tests look at on a real display: Qt's docked tray icon and the dialog's
// menu outside its lists; and checks made inside the program's event loop.

#include "tray/MainDialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace korvath_test {

// Qt's own widget that shows the icon in an XEmbed tray, when it is shown.
inline QWidget* DockedIcon()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (QString(widget->metaObject()->className()) == "QSystemTrayIconSys" &&
            widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Opens the dialog's menu below the launch list, beside the status line (the dialog at its size
// of 640 x 400), and returns its texts; with trigger, its last item is chosen.
inline QStringList MenuOutsideTheLists(CMainDialog& dialog, bool trigger)
{
    const QPoint outside = dialog.mapToGlobal(QPoint(320, 365));
    QStringList texts;
    QTimer::singleShot(100, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                texts << action->text();
            if (trigger)
                menu->actions().back()->trigger();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, dialog.mapFromGlobal(outside), outside);
    QCoreApplication::sendEvent(&dialog, &event);
    return texts;
}

// Checks inside the program's own event loop, where a failed QVERIFY would leave the program
// running: each failed one is named, and the test looks at them after the loop ended.
struct LoopChecks {
    void operator()(bool ok, const char* what)
    {
        if (!ok)
            failures << what;
    }
    bool Passed() const { return failures.isEmpty(); }
    QByteArray Text() const { return failures.join(", ").toLocal8Bit(); }

    QStringList failures;
};

} // namespace korvath_test
