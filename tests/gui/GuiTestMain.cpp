/*
 * Implements the helpers that GuiTest.h declares, and the main of every GUI test executable. Each
 * test file's QUILLON_GUI_TEST line adds a factory to one shared name-keyed map during static
 * initialization, before main runs. main then prepares the environment, builds the QApplication
 * and hands one class, or each class in name order, to QtTest. QtTest gets a fresh object from the
 * factory for each run.
 */
#include "GuiTest.h"

#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

namespace quillon::test {
namespace {

using Registry = std::map<std::string, std::function<std::unique_ptr<QObject>()>>;

Registry& Tests()
{
    // A function-local static is built on first use, so registrations made from other files'
    // static initializers find the map ready whatever order those files are initialized in.
    static Registry tests;
    return tests;
}

} // namespace

bool RegisterTest(const char* name, std::function<std::unique_ptr<QObject>()> make)
{
    // emplace keeps the first factory under a name and drops any later one with the same name. The
    // constant true only gives the macro a value for its static bool.
    Tests().emplace(name, std::move(make));
    return true;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Events get at most 10 ms per pass, and the 1 ms sleep keeps the loop from spinning hot
        // while nothing is queued.
        QTest::qSleep(1);
    }
    return true;
}

int RunModal(QDialog& dialog, const std::function<int()>& run, const std::function<void()>& step)
{
    // A zero timer fires only once run() has entered the dialog's event loop, so step sees the
    // dialog up. With the dialog as context, the timer is dropped if the dialog is destroyed
    // first.
    QTimer::singleShot(0, &dialog, [&dialog, step] {
        step();
        if (dialog.isVisible())
            QTimer::singleShot(0, &dialog, [&dialog] {
                if (dialog.isVisible())
                    dialog.reject();
            });
    });
    return run();
}

QString ShownText(const QAbstractItemView* view, const QModelIndex& index)
{
    const QVariant value = index.data(Qt::DisplayRole);
    // Only a QStyledItemDelegate exposes displayText. Any other delegate falls back to the plain
    // string conversion of the value.
    if (const auto* delegate = qobject_cast<const QStyledItemDelegate*>(view->itemDelegateForIndex(index)))
        return delegate->displayText(value, view->locale());
    return value.toString();
}

bool HasControls(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t code = c.unicode();
        // This checks UTF-16 code units, so a surrogate half never matches. For example, a tab
        // (0x09) or NEL (0x85) counts as a control, and an ordinary é (0xe9) does not.
        return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
    });
}

QString ReadText(const QString& text, Qt::TextFormat format)
{
    // For example, "<b>a</b>" reads as "a" under AutoText or RichText, but is returned unchanged
    // under PlainText.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    if (format == Qt::MarkdownText)
        return QTextDocumentFragment::fromMarkdown(text).toPlainText();
    return text;
}

QString ReadText(const QLabel* label)
{
    return ReadText(label->text(), label->textFormat());
}

EndedProgram RunWithoutDisplay(const QString& program)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    // Separate channels keep stdout out of errors; stdout is never read.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, {});
    EndedProgram ended;
    // A hang is caught, never a slow machine.
    ended.ended = process.waitForStarted(60000) && process.waitForFinished(120000);
    if (!ended.ended) {
        process.kill();
        process.waitForFinished(10000);
    }
    ended.crashed = process.exitStatus() == QProcess::CrashExit;
    ended.exitCode = process.exitCode();
    ended.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return ended;
}

bool WaitForSystemTray(int timeoutMs)
{
    return WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, timeoutMs);
}

bool CatchesTerminate(long long pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace quillon::test

int main(int argc, char** argv)
{
    // Everything a test writes lands in a home of its own.
    TempHome home;
    setenv("TZ", "Europe/Berlin", 1);
    // tzset makes the C library read the new TZ now, before anything converts a time.
    tzset();
    // A platform already set in the environment wins over the offscreen default.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The QApplication comes after the setenv calls, since it picks its platform when it is built.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Quillon");

    const auto& tests = quillon::test::Tests();
    // The first argument names a class; the rest go to QtTest.
    if (argc > 1 && argv[1][0] != '-') {
        const auto found = tests.find(argv[1]);
        if (found == tests.end()) {
            std::fprintf(stderr, "no test class %s\n", argv[1]);
            return 2;
        }
        std::unique_ptr<QObject> test = found->second();
        // The class name is overwritten with the program name, and argv + 1 passes the program
        // name on as argv[0]. For example, "tests Foo -v2" reaches QtTest as "tests -v2".
        argv[1] = argv[0];
        return QTest::qExec(test.get(), argc - 1, argv + 1);
    }
    int failed = 0;
    for (const auto& [name, make] : tests) {
        std::unique_ptr<QObject> test = make();
        // qExec returns the number of failed test functions; this counts failing classes instead.
        failed += QTest::qExec(test.get(), argc, argv) != 0;
    }
    return failed;
}
