#pragma once
// The base of the GUI test executables (tests/ui, and tests/tray and tests/app as they come). Each
// test is a QtTest class in a file of its own name that registers itself with QUILLON_GUI_TEST;
// the executable runs the class named by its first argument (every class without one). CTest runs
// each class as its own test, on Qt's offscreen platform, in a temporary home with the XDG
// variables inside it and TZ set to Europe/Berlin (a zone with daylight saving).

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillon::test {

bool RegisterTest(const char* name, std::function<std::unique_ptr<QObject>()> make);

// Processes events until the condition holds or the time is up; the condition's last answer.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the dialog's modal loop with run (say [&] { return sheet.DoModal(); }); step runs inside
// the loop once the dialog is up. A dialog that step leaves open is cancelled afterwards, so a
// failed check never hangs the test. Returns what run returned.
int RunModal(QDialog& dialog, const std::function<int()>& run, const std::function<void()>& step);

// Waits, with a bound, until a system tray is there (the tray wrapper starts one).
bool WaitForSystemTray(int timeoutMs = 10000);

// The text the view draws for the item: its data as the view's delegate shows it.
QString ShownText(const QAbstractItemView* view, const QModelIndex& index);
// Whether a shown text holds a character that would break its line or draw as a box: a C0 or C1
// control, DEL, or a line or paragraph separator.
bool HasControls(const QString& text);
// The text a user reads where a widget draws text in the given format: the text itself, or, where
// it is drawn as mark-up (Qt::AutoText takes a text that looks like mark-up for it, as labels and
// tool tips do), what the mark-up leaves of it.
QString ReadText(const QString& text, Qt::TextFormat format = Qt::AutoText);
// The text the label reads as, in its own format.
QString ReadText(const QLabel* label);

// One of the programs run with no display at all (WAYLAND_DISPLAY, DISPLAY and QT_QPA_PLATFORM
// taken out of its environment), to its end.
struct EndedProgram {
    bool ended = false;
    bool crashed = false;
    int exitCode = -1;
    QString errors; // what it wrote on stderr
};
EndedProgram RunWithoutDisplay(const QString& program);

// Whether the process catches SIGTERM yet: before that, the signal would kill it outright.
bool CatchesTerminate(long long pid);

} // namespace quillon::test

#define QUILLON_GUI_TEST(Class)                                                           \
    static const bool g_registered##Class = ::quillon::test::RegisterTest(#Class,         \
        [] { return std::unique_ptr<QObject>(new Class()); });
