// `make screenshots`: builds every window and dialog with fixed sample data, in a temporary home
// on Qt's offscreen platform, saves each as <program>-<window>.png in the folder given (the
// offscreen platform draws no window frame, so the file name carries the caption), draws contact
// sheets of twelve at a time as index-1.png, index-2.png, ..., and prints the list. Fails when a window cannot be grabbed.

#include "FtpShots.h"

#include "engine/job/ZemItem.h"
#include "platform/system/Clock.h"
#include "platform/system/FileSizeLimit.h"
#include "screenshots/Shots.h"
#include "ui/app/GuiStartup.h"
#include "ui/app/QtUiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/Fonts.h"
#include "ui/schedule/PageSchedule.h"
#include "ui/sheet/SheetHost.h"

#ifdef QUILLON_HAVE_TRAY
#include "database/setup/DatabaseSetup.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/tables/DBScheduleObjSet.h"
#include "model/app/AppSettings.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "model/log/LogStatus.h"
#include "tray/AboutDlg.h"
#include "tray/MainDialog.h"
#include "tray/NoteDlg.h"
#include "tray/SystemTray.h"
#include "tray/TrayHost.h"
#include <QIcon>
#include <QLabel>
#include <QTreeWidget>
#include <sqlite3.h>
#endif
#ifdef QUILLON_SHOTS_APP
#include "WizardShots.h"
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <tuple>
#include <vector>

using quillon::CSheetHost;

namespace {

// One saved picture with its file name, kept for the contact sheets.
struct Shot {
    QString file;
    QImage image;
};

// Every grab in the order it was taken, which is also the order of the contact sheets.
std::vector<Shot> g_shots;
QString g_folder;
// Set by any grab, box or sheet that fails; main returns 1 when it is set.
bool g_failed = false;

// Each grab is saved to the output folder, kept in memory and its path printed, so the printed
// list and the contact sheets match the written files.
void Save(const QString& file, QWidget* window)
{
    // Pending events run first, so layout and painting are done before the grab.
    QCoreApplication::processEvents();
    const QPixmap pixmap = window ? window->grab() : QPixmap();
    const QString path = g_folder + "/" + file;
    // A null window gives a null pixmap and counts as a failed grab, as does a failed write.
    if (pixmap.isNull() || !pixmap.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot grab %s\n", qPrintable(file));
        g_failed = true;
        return;
    }
    g_shots.push_back({file, pixmap.toImage()});
    std::printf("%s\n", qPrintable(path));
}

// Every field the schedule page can show is filled, so each repeat kind has something to display.
CDBScheduleObj SampleRow(int repeat, int enabled = 1)
{
    CDBScheduleObj row;
    row.m_strName = "Docs-Backup";
    row.m_strDescription = "My Solution.My Project.Trans.Docs";
    row.m_tStartDateTime = quillon::MakeLocalTime(2024, 3, 14, 8, 30, 0);
    row.m_nRepeat = repeat;
    row.m_nEnabled = enabled;
    row.m_nDaysOfWeek = 2 | 8 | 32; // Monday, Wednesday, Friday
    row.m_strDaysOfMonth = "1, 15";
    row.m_nTimer = 90;
    return row;
}

// Korvath's "Schedule" sheet over a row, shown and grabbed.
void KorvathSheet(const QString& file, const CDBScheduleObj& row)
{
    // The page and the sheet live on the stack; the sheet is shown and saved before both are
    // destroyed.
    CPageSchedule<CPageRoot> page(row);
    CSheetHost sheet("Schedule");
    sheet.AddPage(&page);
    sheet.Prepare();
    sheet.show();
    Save(file, &sheet);
}

// Parvelle's wizard with the schedule page at a place among plain wizard pages.
void ParvelleWizard(const QString& file, bool last)
{
    CZemItem item;
    item.SetDefaults();
    item.GetFromPoint().SetName("Docs");
    item.GetToPoint().SetName("Backup");
    item.GetSchedule().m_tStartDateTime = quillon::MakeLocalTime(2024, 3, 14, 8, 30, 0);
    item.GetSchedule().m_nRepeat = CDBScheduleObj::RepeatDaily;
    item.GetSchedule().m_nEnabled = 1;
    CPageWizard before;
    // The page is built over the item, while the sheet in Korvath's path is built over a copy of a
    // row.
    CPageSchedule<CPageWizard> page(&item);
    CPageWizard after;
    CSheetHost sheet("Properties", nullptr, 1, CSheetHost::Mode::Wizard);
    sheet.AddPage(&before);
    sheet.AddPage(&page);
    // Without the page after it, the schedule page is the wizard's last page, which is the case
    // the second call shows.
    if (!last)
        sheet.AddPage(&after);
    sheet.Prepare();
    sheet.show();
    Save(file, &sheet);
}

// Runs act, which opens a message box; the box is grabbed and closed.
void GrabBox(const QString& file, const std::function<void()>& act)
{
    bool grabbed = false;
    QElapsedTimer clock;
    clock.start();
    // The timer is deleted right after act returns, so the poll cannot fire once act is done.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // After five seconds with no box the poll stops, so an action that opens nothing
            // leaves no timer running.
            if (clock.elapsed() > 5000)
                poll->stop();
            return;
        }
        poll->stop();
        Save(file, box);
        grabbed = true;
        // A question is closed as Escape closes it.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    poll->start(10);
    act();
    delete poll;
    // A box that never appeared marks the whole run as failed.
    if (!grabbed) {
        std::fprintf(stderr, "screenshots: no box for %s\n", qPrintable(file));
        g_failed = true;
    }
}

// Korvath's sheet over the row, OK pressed: the page's check shows its box.
void KorvathBox(const QString& file, const CDBScheduleObj& row,
    const std::function<void(CPageSchedule<CPageRoot>&)>& edit = {})
{
    CPageSchedule<CPageRoot> page(row);
    CSheetHost sheet("Schedule");
    sheet.AddPage(&page);
    sheet.Prepare();
    sheet.show();
    // edit runs after show, so text typed into a control replaces what the page put there from the
    // row.
    if (edit)
        edit(page);
    // OK runs the page's checks against the row's values, and the failing check opens the box that
    // is grabbed.
    GrabBox(file, [&] { quillon::FindControl<QPushButton>(&sheet, quillon::kIdOk)->click(); });
}


#ifdef QUILLON_HAVE_TRAY
// Korvath's dialog never reaches a tray here.
class ShotTrayHost : public ITrayHost {
public:
    // Tray calls are accepted and dropped; IsTrayAvailable reports true.
    void SetTrayIcon(int) override {}
    void SetTrayTip(const std::string&) override {}
    bool IsTrayAvailable() const override { return true; }
};

// Three schedules and a launch history in the database file of the temporary home.
bool KorvathSampleData()
{
    std::string error;
    // Prepares the user data of the temporary home before the database file is opened.
    if (!PrepareUserData(error)) {
        std::fprintf(stderr, "screenshots: %s\n", error.c_str());
        return false;
    }
    CSQLiteDatabase db(CAppSettings::GetDatabaseFile());
    CDBScheduleObjSet set(&db);
    const struct {
        const char* name;
        int repeat;
        const char* description;
    } rows[] = {
        {"Docs-Backup", CDBScheduleObj::RepeatDaily, "My Solution.My Project.Trans.Docs"},
        {"Photos-Weekly", CDBScheduleObj::RepeatWeekly, "My Solution.Family.Photos.Pictures"},
        {"Mail-Archive", CDBScheduleObj::RepeatTimer, "My Solution.Office.Mail.Archive"},
    };
    // Each row starts from SampleRow and takes its own name, description and target file, so the
    // list shows three repeat kinds.
    for (const auto& row : rows) {
        CDBScheduleObj schedule = SampleRow(row.repeat);
        schedule.m_strName = row.name;
        schedule.m_strDescription = row.description;
        schedule.m_strTargetFile = CAppSettings::GetDatabaseFolder() + "/" + row.name + ".job";
        schedule.m_strTargetGUID = "{00000000-0000-0000-0000-000000000000}";
        // The first failing Add stops the setup with false.
        if (!set.Add(schedule))
            return false;
    }
    // Every history row uses ID_Schedule 1, so the launch list is filled for the schedule with
    // that id.
    const char* history =
        "INSERT INTO LaunchOrder (ID_Schedule, DateScheduled, DatePerformed, Status, "
        "StatusDescription, Note) VALUES "
        "(1, '03/14/2024 08:30:00', '03/14/2024 08:30:12', 3, 'Processed', ''),"
        "(1, '03/15/2024 08:30:00', '03/15/2024 08:31:40', 4, 'FAIL', ''),"
        "(1, '03/16/2024 08:30:00', '03/16/2024 08:30:09', 3, 'Processed', 'Manual starting'),"
        "(1, '03/17/2024 08:30:00', NULL, 1, 'Pending', '')";
    // The history is inserted with raw SQL through the database's handle; any SQLite error makes
    // the setup fail.
    return sqlite3_exec(db.GetHandle(), history, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QTreeWidget* KorvathList(CMainDialog& dialog, int id)
{
    return quillon::FindControl<QTreeWidget>(&dialog, id);
}

void KorvathWindows(quillon::CQtUiService& service)
{
    // Without sample data, no main window is built and the run is marked failed.
    if (!KorvathSampleData()) {
        std::fprintf(stderr, "screenshots: no sample database for Korvath\n");
        g_failed = true;
        return;
    }
    ShotTrayHost host;
    CMainDialog dialog(&host);
    // The executer's tick is set before Initialize.
    dialog.SetExecuterTick(std::chrono::hours(1));
    dialog.Initialize();
    dialog.show();
    dialog.RefreshLists();
    QTreeWidget* schedules = KorvathList(dialog, CMainDialog::IDC_SCHEDULES);
    // The first schedule is selected so its launches fill the second list.
    if (schedules->topLevelItemCount() > 0) {
        schedules->setCurrentItem(schedules->topLevelItem(0));
        schedules->topLevelItem(0)->setSelected(true);
    }
    Save("korvath-Scheduled-Tasks.png", &dialog);

    // The note window with the details of the schedule's newest run.
    QTreeWidget* launches = KorvathList(dialog, CMainDialog::IDC_LAUNCHES);
    if (launches->topLevelItemCount() > 0) {
        launches->setCurrentItem(launches->topLevelItem(0));
        launches->topLevelItem(0)->setSelected(true);
    }
    // The launch list is marked as the clicked list before the details are shown.
    dialog.SetClickedList(1);
    dialog.ShowDetails(true);
    Save("korvath-Properties.png", &dialog.GetNote());
    dialog.GetNote().hide();

    // While working: both bars, a status line, the messages as the runner sends them.
    {
        // The reports and progress messages are made in a block, so their objects are gone before
        // the grab.
        CLogStatus start;
        start.Report(CLogStatus::kRunJob, "Sys", "Transfer", "", 0);
        CMsgProgress(1, PROGRESS_BAR_TRANSFER, PROGRESS_SHOW, 0);
        CMsgProgress(0, PROGRESS_BAR_TRANSFER, PROGRESS_RANGE, 12);
        CMsgProgress(5, PROGRESS_BAR_TRANSFER, PROGRESS_POSITION, 0);
        CMsgProgress(1, PROGRESS_BAR_FILE, PROGRESS_SHOW, 0);
        CMsgProgress(0, PROGRESS_BAR_FILE, PROGRESS_RANGE, 100);
        CMsgProgress(70, PROGRESS_BAR_FILE, PROGRESS_POSITION, 0);
        CLogStatus copied;
        copied.ReportFile(CLogStatus::kOk, "+", CFtpPath("/home/user/Documents/Report 2024.odt"));
    }
    // Spinning the event loop for 300 ms lets the dialog take in the reports and progress messages
    // before it is grabbed.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents();
    Save("korvath-Scheduled-Tasks-working.png", &dialog);
    // Stop runs after the working picture is saved.
    dialog.Stop();

    CAboutDlg about(&dialog);
    about.show();
    Save("korvath-About-Parvelle-Schedule.png", &about);
    about.hide();

    // Two boxes built by the UI service are shown without a modal loop and grabbed directly, then
    // destroyed by their unique_ptr.
    for (const auto& [file, text, caption, buttons, icon] :
        {std::tuple{"korvath-Korvath-already-running.png", "The Tray Service is already running",
             "Korvath", quillon::kBoxOk, quillon::kIconNone},
            std::tuple{"korvath-Run-confirmation.png",
                "Are you sure you want to run transaction now?", "Run confirmation",
                quillon::kBoxYesNoCancel, quillon::kIconQuestion}}) {
        std::unique_ptr<QMessageBox> box = service.MakeBox(nullptr, text, caption, buttons, icon);
        box->show();
        Save(file, box.get());
    }
    // The icon's menu 129.
    {
        CSystemTray tray([] {}, [](int) {});
        tray.Create(CSystemTray::kCallbackMessage, "Parvelle", 141, CSystemTray::kIconId);
        // The menu is popped up so it is shown and can be grabbed, then hidden.
        tray.GetMenu()->popup(QPoint(0, 0));
        Save("korvath-tray-menu.png", tray.GetMenu());
        tray.GetMenu()->hide();
    }
    // Each icon is drawn at 32 pixels centered in a 48-pixel label, giving the same-size pictures.
    for (const int icon : {131, 132, 141}) {
        QLabel label;
        label.setPixmap(QIcon(QString(":/icons/%1.png").arg(icon)).pixmap(32, 32));
        label.setFixedSize(48, 48);
        label.setAlignment(Qt::AlignCenter);
        label.show();
        Save(QString("korvath-icon-%1.png").arg(icon), &label);
    }
    // Ends the main dialog with result 0 after every picture is taken.
    dialog.End(0);
}
#endif

// One contact sheet of the shots [first, last) as index-<page>.png: three to a row, each no wider
// than its cell, so that the whole sheet is 1600 pixels wide.
void ContactSheetPage(size_t first, size_t last, int page)
{
    // Three cells of 512 pixels with 16-pixel margins make 3 * (512 + 16) + 16 = 1600 pixels of
    // width.
    const size_t columns = 3;
    const int cellWidth = 512;
    const int margin = 16;
    const int label = 22;
    QFont font = quillon::FaceFont("MS Sans Serif", 9);
    std::vector<int> rowHeights;
    // A row is as tall as its tallest scaled shot plus the label and margin; an 800 by 600 shot
    // scales to 384, while a 400 by 300 shot keeps 300, so 384 + 22 + 16 = 422.
    for (size_t i = first; i < last; i += columns) {
        int height = 0;
        for (size_t j = i; j < std::min(last, i + columns); ++j)
            height = std::max(height, std::min(g_shots[j].image.height(),
                g_shots[j].image.height() * cellWidth / std::max(1, g_shots[j].image.width())));
        rowHeights.push_back(height + label + margin);
    }
    int total = margin;
    for (int height : rowHeights)
        total += height;
    QImage sheet(static_cast<int>(columns) * (cellWidth + margin) + margin, total, QImage::Format_RGB32);
    sheet.fill(QColor(224, 224, 224));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    int y = margin;
    for (size_t i = first; i < last; ++i) {
        const size_t index = i - first;
        const size_t column = index % columns;
        // y moves down by the previous row's height at the first shot of every row after the
        // first.
        if (index > 0 && column == 0)
            y += rowHeights[index / columns - 1];
        const int x = margin + static_cast<int>(column) * (cellWidth + margin);
        QImage image = g_shots[i].image;
        // Only images wider than a cell are scaled down; narrower ones are drawn at their size,
        // matching the heights above.
        if (image.width() > cellWidth)
            image = image.scaledToWidth(cellWidth, Qt::SmoothTransformation);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, y, cellWidth, label), Qt::AlignLeft | Qt::AlignVCenter,
            g_shots[i].file);
        painter.drawImage(x, y + label, image);
        painter.setPen(QColor(128, 128, 128));
        // The gray frame sits one pixel outside the image on each side.
        painter.drawRect(x - 1, y + label - 1, image.width() + 1, image.height() + 1);
    }
    painter.end();
    const QString path = g_folder + QString("/index-%1.png").arg(page);
    // A failed sheet write marks the run failed, and the sheet is not printed.
    if (!sheet.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        g_failed = true;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// The contact sheets: twelve shots to a sheet, few enough to read each at the sheet's size. The
// sheets of an earlier run go first, so none is left over from a run with more shots.
void ContactSheets()
{
    const size_t perSheet = 12;
    QDir folder(g_folder);
    // Both an older single index.png and numbered sheets are removed before new ones are written.
    for (const QString& old : folder.entryList({"index.png", "index-*.png"}, QDir::Files))
        folder.remove(old);
    int page = 0;
    // Sheets are numbered from 1, for example 25 shots give three sheets of 12, 12 and 1.
    for (size_t first = 0; first < g_shots.size(); first += perSheet)
        ContactSheetPage(first, std::min(g_shots.size(), first + perSheet), ++page);
}

// The offscreen platform cannot pass a fixed window size on and says so for every sheet.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only messages about propagateSizeHints are dropped; all others go to stderr, with warnings
    // prefixed.
    if (message.contains("propagateSizeHints"))
        return;
    std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    // The file size limit signal is ignored before anything is written.
    quillon::IgnoreFileSizeLimitSignal();
    qInstallMessageHandler(QuietOffscreenNotes);
    // A missing folder argument returns 2, while a folder that cannot be made returns 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // The absolute path makes the printed paths absolute, whatever the working directory.
    g_folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(g_folder)) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    // Fixed surroundings: a home of its own, Berlin time, the offscreen platform.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QByteArray root = home.path().toLocal8Bit();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
    // The runtime folder is made owner-only because Qt warns when XDG_RUNTIME_DIR grants more.
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
        QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    // tzset makes the C library's local time follow the new TZ, so the fixed sample times show the
    // same clock on every machine.
    tzset();
    // The platform is set before QApplication is constructed, since the platform is chosen then.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    quillon::CQtUiService& service = quillon::StartGui(app, "Korvath", ":/icons/141.png");
    // Prints which family each of the faces resolves to, for reading beside the pictures.
    for (const char* face : {"MS Shell Dlg", "MS Sans Serif", "Courier", "MS Serif"})
        std::printf("font %s: %s\n", face,
            qPrintable(QFontInfo(quillon::FaceFont(face, 8)).family()));

    KorvathSheet("korvath-Schedule.png", SampleRow(CDBScheduleObj::RepeatWeekly));
    ParvelleWizard("parvelle-Properties-schedule-middle.png", false);
    ParvelleWizard("parvelle-Properties-schedule-last.png", true);
    const char* const repeats[] = {"none", "once", "daily", "weekly", "monthly", "timer"};
    // The loop index is passed as the repeat value, and the name at the same index labels the
    // file.
    for (int repeat = 0; repeat < 6; ++repeat)
        KorvathSheet(QString("korvath-Schedule-repeat-%1.png").arg(repeats[repeat]), SampleRow(repeat));
    KorvathSheet("korvath-Schedule-disabled.png", SampleRow(CDBScheduleObj::RepeatWeekly, 0));

    // Each box case alters one field of a sample row so that one check of the page fails on OK.
    CDBScheduleObj noName = SampleRow(CDBScheduleObj::RepeatDaily);
    noName.m_strName = "  ";
    KorvathBox("korvath-Message-name-missing.png", noName);
    KorvathBox("korvath-Message-schedule-type.png", SampleRow(CDBScheduleObj::RepeatManually));
    CDBScheduleObj noDays = SampleRow(CDBScheduleObj::RepeatWeekly);
    noDays.m_nDaysOfWeek = 0;
    KorvathBox("korvath-Message-week-missing.png", noDays);
    CDBScheduleObj badMonth = SampleRow(CDBScheduleObj::RepeatMonthly);
    badMonth.m_strDaysOfMonth = "1,32";
    KorvathBox("korvath-Message-month-format.png", badMonth);
    CDBScheduleObj shortTimer = SampleRow(CDBScheduleObj::RepeatTimer);
    shortTimer.m_nTimer = 29;
    KorvathBox("korvath-Message-timer-format.png", shortTimer);
    // "9o" in control 1024 is text that is not an integer.
    KorvathBox("korvath-Korvath-integer.png", SampleRow(CDBScheduleObj::RepeatTimer),
        [](CPageSchedule<CPageRoot>& page) {
            quillon::FindControl<QLineEdit>(&page, 1024)->setText("9o");
        });

#ifdef QUILLON_HAVE_TRAY
    KorvathWindows(service);
#else
    (void)service;
#endif
#ifdef QUILLON_SHOTS_APP
    ParvelleShots({Save, GrabBox});
#endif
    // The FTP shots report failure through their result rather than g_failed, so it is set here.
    if (!ParvelleFtpShots([](const QString& file, QWidget* window) { Save(file, window); }))
        g_failed = true;
#ifdef QUILLON_SHOTS_APP
    WizardShots(Save, GrabBox);
#endif

    // The contact sheets come last so they hold every shot of the run in order.
    ContactSheets();
    return g_failed ? 1 : 0;
}
