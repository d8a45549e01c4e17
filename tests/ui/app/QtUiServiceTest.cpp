// The Qt user-interface service with real message boxes on the offscreen platform.

#include "GuiTest.h"

#include "model/app/SystemUtils.h"
#include "model/log/LogFile.h"
#include "support/TempHome.h"
#include "ui/app/GuiStartup.h"
#include "ui/app/QtUiService.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using quillon::CQtUiService;

namespace {

// What Answer records from the modal box before closing it: parent shows which widget owns the
// box, and closedByEscape whether Escape alone dismissed it.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
    bool closedByEscape = false;
};

// Runs ask; the box it opens is looked at, then Escape is pressed (and, when the box stays, the
// button given as fallback is clicked).
SeenBox Answer(const std::function<void()>& ask, QMessageBox::StandardButton fallback)
{
    // The timer lambda writes into seen by reference; ask() blocks in the box's modal loop, so the
    // lambda runs and fills seen before Answer returns.
    SeenBox seen;
    // Queued before ask() because ask() does not return until the box closes; a zero timeout fires
    // on the first event loop pass, which is the modal loop of the box ask() opened.
    QTimer::singleShot(0, [&] {
        // QVERIFY inside the lambda returns only from the lambda, so a missing box leaves seen
        // with its defaults.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.parent = box->parentWidget();
        // keyClick delivers Escape at once, so the visibility read just after tells whether Escape
        // closed the box; the Yes/No box has no Cancel and stays open.
        QTest::keyClick(box, Qt::Key_Escape);
        seen.closedByEscape = !box->isVisible();
        if (box->isVisible())
            box->button(fallback)->click();
    });
    // Runs the helper, which shows its box modally and returns once the lambda has closed it.
    ask();
    return seen;
}

} // namespace

// init and cleanup give each test function a fresh service, installed as the one quillon::Ui()
// returns.
class QtUiServiceTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new service before every test, so wait-cursor depth and main window from one test
        // never reach the next.
        service = std::make_unique<CQtUiService>();
        quillon::SetUiService(service.get());
    }
    // Runs after each test; the start-up test resets the service earlier itself, which makes this
    // a no-op there.
    void cleanup() { service.reset(); }

    void boxesHaveTheirCaptionsIconsAndButtons();
    void boxWithoutOwnerBelongsToTheShownMainWindow();
    void boxWhoseOwnerGoesAnswersAsNoOneWould();
    void boxTextIsNeverMarkup();
    void boxOffTheWindowThreadNeitherWaitsNorShows();
    void waitCursorFromAnotherThreadReachesTheWindowThreadPaired();
    void waitCursorsNestAsOne();
    void startUpSetsNumbersToTheCLocaleAndInstallsTheService();

private:
    std::unique_ptr<CQtUiService> service;
};

// Each table row names a helper call together with the caption, icon, buttons, Escape behaviour
// and return value its box must show.
void QtUiServiceTest::boxesHaveTheirCaptionsIconsAndButtons()
{
    using B = QMessageBox;
    QWidget owner;
    int answer = 0;
    const struct {
        const char* helper;
        std::function<void()> ask;
        const char* caption;
        B::Icon icon;
        B::StandardButtons buttons;
        bool escapeCloses;
        int answer; // to Escape, or to the fallback button where Escape does nothing
    } table[] = {
        {"ErrorBox", [] { ErrorBox("disk full"); }, "Error", B::Critical, B::Ok, true, 0},
        {"ErrorBox with owner", [&] { ErrorBox(&owner, "no host"); }, "Error", B::Critical, B::Ok,
            true, 0},
        {"ConfirmBox", [&] { answer = ConfirmBox("Go?"); }, "Confirmation", B::Question,
            B::Yes | B::No | B::Cancel, true, quillon::kIdCancel},
        {"ConfirmBox with caption", [&] { answer = ConfirmBox("Save changes?", "Save data"); },
            "Save data", B::Question, B::Yes | B::No | B::Cancel, true, quillon::kIdCancel},
        {"WarningBox", [&] { WarningBox(&owner, "careful"); }, "Warning", B::NoIcon, B::Ok, true, 0},
        {"InfoBox", [&] { InfoBox(&owner, "Select folder first"); }, "Message", B::NoIcon, B::Ok,
            true, 0},
        {"InfoBox with caption", [&] { InfoBox(nullptr, "tested", "Success"); }, "Success",
            B::NoIcon, B::Ok, true, 0},
        {"program box", [&] {
             // No caption is passed here; the expected caption is the application name set just
             // before the loop.
             answer = quillon::ProgramMessageBox(nullptr, "Please enter an integer.",
                 quillon::kBoxOk, quillon::kIconWarning);
         }, "Korvath", B::Warning, B::Ok, true, quillon::kIdOk},
        {"question Yes/No/Cancel", [&] {
             answer = quillon::Ui().MessageBox(nullptr, "Are you sure you want to run transaction now?",
                 "Run confirmation", quillon::kBoxYesNoCancel, quillon::kIconQuestion);
         }, "Run confirmation", B::Question, B::Yes | B::No | B::Cancel, true, quillon::kIdCancel},
        {"question Yes/No", [&] {
             // Yes/No has no Cancel button, so Escape leaves the box open; the No fallback then
             // yields kIdNo.
             answer = quillon::Ui().MessageBox(nullptr, "Leave?", "Save data", quillon::kBoxYesNo,
                 quillon::kIconQuestion);
         }, "Save data", B::Question, B::Yes | B::No, false, quillon::kIdNo},
        {"OK/Cancel", [&] {
             answer = quillon::Ui().MessageBox(nullptr, "Go on?", "Parvelle", quillon::kBoxOkCancel,
                 quillon::kIconInformation);
         }, "Parvelle", B::Information, B::Ok | B::Cancel, true, quillon::kIdCancel},
    };
    // Must come before the loop because the program-box row expects the application name as its
    // caption.
    QCoreApplication::setApplicationName("Korvath");
    for (const auto& row : table) {
        // Reset for every row, so rows whose helper returns nothing expect 0 rather than the
        // previous row's answer.
        answer = 0;
        // No is the fallback only the Yes/No row needs; every other row closes on Escape.
        const SeenBox seen = Answer(row.ask, B::No);
        QCOMPARE(seen.caption, QString(row.caption));
        QVERIFY2(seen.icon == row.icon, row.helper);
        QVERIFY2(seen.buttons == row.buttons, row.helper);
        QVERIFY2(seen.closedByEscape == row.escapeCloses, row.helper);
        QCOMPARE(answer, row.answer);
    }
}

void QtUiServiceTest::boxWithoutOwnerBelongsToTheShownMainWindow()
{
    QMainWindow main;
    QWidget page;
    // Setting the main window alone does not make it the owner; the first box below still has no
    // parent.
    service->SetMainWindow(&main);
    // Not shown yet: no owner.
    QCOMPARE(Answer([] { ErrorBox("a"); }, QMessageBox::Ok).parent, nullptr);
    main.show();
    // Once the window is shown, an ownerless ErrorBox gets it as parent.
    QCOMPARE(Answer([] { ErrorBox("a"); }, QMessageBox::Ok).parent, &main);
    // A nullptr owner passed straight to the service is treated the same way.
    QCOMPARE(Answer([] { quillon::Ui().InfoBox(nullptr, "b", "Message"); }, QMessageBox::Ok).parent, &main);
    // An explicit owner wins over the main window.
    QCOMPARE(Answer([&] { InfoBox(&page, "c"); }, QMessageBox::Ok).parent, &page);
}

void QtUiServiceTest::boxWhoseOwnerGoesAnswersAsNoOneWould()
{
    // Heap-allocated so the timer can delete it while its box is still open.
    auto* owner = new QWidget();
    owner->show();
    QTimer::singleShot(0, [owner] {
        QVERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        delete owner;
    });
    // The box loses its owner mid-question, and the call returns kIdCancel.
    QCOMPARE(quillon::Ui().MessageBox(owner, "Replace?", "Confirmation", quillon::kBoxYesNoCancel,
                 quillon::kIconQuestion), quillon::kIdCancel);
}

void QtUiServiceTest::boxTextIsNeverMarkup()
{
    const SeenBox seen = Answer([] { ErrorBox("Cannot open <b>x</b>.txt"); }, QMessageBox::Ok);
    // The tags come back exactly as written.
    QCOMPARE(seen.text, QString("Cannot open <b>x</b>.txt"));
    // MakeBox builds the box without showing it, so its text format can be checked directly.
    auto box = service->MakeBox(nullptr, "<i>y</i>", "Error", quillon::kBoxOk, quillon::kIconError);
    QCOMPARE(box->textFormat(), Qt::PlainText);
}

void QtUiServiceTest::boxOffTheWindowThreadNeitherWaitsNorShows()
{
    TempDir folder;
    const std::string log = folder.Str() + "/boxes.log";
    // The boxes asked off the window thread are checked through what they write to this log.
    QVERIFY(CLogFile::Open(log));

    // The engine's thread holds the lock the window thread waits for, and asks a question.
    std::timed_mutex executerLock;
    // Set only after the lock is taken, so the main thread's try_lock_for really has to wait for
    // the executer.
    std::atomic<bool> holding {false};
    std::atomic<int> answer {0};
    // The executer holds the lock through both box calls. If either waited for the window thread,
    // which is itself blocked in try_lock_for, the timeout would expire and got would be false.
    std::thread executer([&] {
        std::lock_guard<std::timed_mutex> hold(executerLock);
        holding = true;
        answer = ConfirmBox("Overwrite the archive?", "Run confirmation");
        ErrorBox("Connect error");
    });
    // Spin until the executer holds the lock, so the timed wait below actually contends.
    while (!holding)
        std::this_thread::yield();
    // Bounded wait, so a box that blocks turns into a failed check instead of a hang.
    const bool got = executerLock.try_lock_for(std::chrono::seconds(20));
    if (got)
        executerLock.unlock();
    // Joined before any QVERIFY, because a failing check returns early and destroying a joinable
    // std::thread calls std::terminate.
    executer.join();
    QVERIFY(got);
    // The question asked off the window thread is answered kIdCancel.
    QCOMPARE(answer.load(), quillon::kIdCancel);
    // No box was left open on the window thread.
    QVERIFY(!QApplication::activeModalWidget());

    // The log is closed before being read back.
    QVERIFY(CLogFile::Close());
    const std::string written = ReadTextFile(log);
    // The logged line holds caption, text and a note on how the question was answered.
    QVERIFY2(written.find("Run confirmation: Overwrite the archive? (asked off the window thread; "
                          "answered Cancel)") != std::string::npos, written.c_str());
    QVERIFY2(written.find("Error: Connect error") != std::string::npos, written.c_str());

    // The pump does nothing there and says go on.
    std::atomic<bool> pumped {false};
    // Called on a thread other than the window thread, the pump does nothing and returns true.
    std::thread([&] { pumped = quillon::Ui().PumpMessages(); }).join();
    QVERIFY(pumped);
}

void QtUiServiceTest::waitCursorFromAnotherThreadReachesTheWindowThreadPaired()
{
    // The begin comes from another thread; WaitFor lets the window thread's events run until the
    // cursor appears.
    std::thread([] { quillon::Ui().BeginWaitCursor(); }).join();
    QVERIFY(quillon::test::WaitFor([] {
        return QApplication::overrideCursor() &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }));
    // The depth counts the one begin that arrived.
    QCOMPARE(service->GetWaitCursorDepth(), 1);
    // One begin and two ends: depth goes 1, 2, 1, 0, and the override cursor is removed once, at
    // zero.
    std::thread([] {
        quillon::Ui().BeginWaitCursor();
        quillon::Ui().EndWaitCursor();
        quillon::Ui().EndWaitCursor();
    }).join();
    QVERIFY(quillon::test::WaitFor([&] { return service->GetWaitCursorDepth() == 0; }));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void QtUiServiceTest::waitCursorsNestAsOne()
{
    // Two begins put on a single override cursor; only the second end removes it.
    quillon::Ui().BeginWaitCursor();
    quillon::Ui().BeginWaitCursor();
    QVERIFY(QApplication::overrideCursor());
    quillon::Ui().EndWaitCursor();
    QVERIFY(QApplication::overrideCursor());
    quillon::Ui().EndWaitCursor();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // An end without a begin takes away no one else's cursor.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    // An unmatched end leaves the other cursor in place.
    quillon::Ui().EndWaitCursor();
    QVERIFY(QApplication::overrideCursor());
    // Restored so later tests start without an override cursor.
    QApplication::restoreOverrideCursor();
    // On the window thread, while the program is not quitting, the pump returns true.
    QVERIFY(quillon::Ui().PumpMessages());
}

void QtUiServiceTest::startUpSetsNumbersToTheCLocaleAndInstallsTheService()
{
    TempDir folder;
    // MakeTestLocale returns an empty name when no such locale can be made.
    const std::string locale = MakeTestLocale(folder.Path());
    if (locale.empty())
        QSKIP("no German locale can be made here");
    QVERIFY(std::setlocale(LC_ALL, locale.c_str()));
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    // Under this locale printf writes a comma, which shows numbers follow the locale before
    // StartGui runs.
    QCOMPARE(QString(text), QString("1,5"));

    // The fixture's service goes first, so the service StartGui installs is the one Ui() returns.
    service.reset();
    // StartGui hands back a reference to a service the caller deletes.
    CQtUiService& started = quillon::StartGui(*qApp, "Parvelle", ":/icons/141.png");
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    // After start-up the same format gives a decimal point again.
    QCOMPARE(QString(text), QString("1.5"));
    QCOMPARE(QString(std::setlocale(LC_NUMERIC, nullptr)), QString("C"));
    // StartGui installed the service it returned.
    QCOMPARE(&quillon::Ui(), static_cast<quillon::IUiService*>(&started));
    QCOMPARE(QCoreApplication::applicationName(), QString("Parvelle"));
    QVERIFY(!QApplication::windowIcon().isNull());
    // The programs' images are there by their ids.
    for (int id : {131, 132, 141})
        QCOMPARE(QPixmap(QString(":/icons/%1.png").arg(id)).size(), QSize(32, 32));
    // Once the started service is deleted, Ui() falls back to a CConsoleUi.
    delete &started;
    QVERIFY(dynamic_cast<quillon::CConsoleUi*>(&quillon::Ui()));
    // Puts the C locale back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

QUILLON_GUI_TEST(QtUiServiceTest)
#include "QtUiServiceTest.moc"
