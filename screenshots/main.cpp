// `make screenshots`: builds every window and dialog with fixed sample data, in a temporary home
// on Qt's offscreen platform, saves each as <program>-<window>.png in the folder given (the
// offscreen platform draws no window frame, so the file name carries the caption), draws a contact
// sheet of them all as index.png, and prints the list. Fails when a window cannot be grabbed.

#include "engine/job/ZemItem.h"
#include "platform/Clock.h"
#include "ui/app/GuiStartup.h"
#include "ui/app/QtUiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/Fonts.h"
#include "ui/schedule/PageSchedule.h"
#include "ui/sheet/SheetHost.h"

#include "WizardShots.h"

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
#include <vector>

using quillon::CSheetHost;

namespace {

struct Shot {
    QString file;
    QImage image;
};

std::vector<Shot> g_shots;
QString g_folder;
bool g_failed = false;

void Save(const QString& file, QWidget* window)
{
    QCoreApplication::processEvents();
    const QPixmap pixmap = window ? window->grab() : QPixmap();
    const QString path = g_folder + "/" + file;
    if (pixmap.isNull() || !pixmap.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot grab %s\n", qPrintable(file));
        g_failed = true;
        return;
    }
    g_shots.push_back({file, pixmap.toImage()});
    std::printf("%s\n", qPrintable(path));
}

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
    CPageSchedule<CPageWizard> page(&item);
    CPageWizard after;
    CSheetHost sheet("Properties", nullptr, 1, CSheetHost::Mode::Wizard);
    sheet.AddPage(&before);
    sheet.AddPage(&page);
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
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (clock.elapsed() > 5000)
                poll->stop();
            return;
        }
        poll->stop();
        Save(file, box);
        grabbed = true;
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(10);
    act();
    delete poll;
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
    if (edit)
        edit(page);
    GrabBox(file, [&] { quillon::FindControl<QPushButton>(&sheet, quillon::kIdOk)->click(); });
}

void ContactSheet()
{
    const int columns = 3;
    const int cellWidth = 520;
    const int margin = 16;
    const int label = 22;
    QFont font = quillon::FaceFont("MS Sans Serif", 9);
    std::vector<int> rowHeights;
    for (size_t i = 0; i < g_shots.size(); i += columns) {
        int height = 0;
        for (size_t j = i; j < std::min(g_shots.size(), i + columns); ++j)
            height = std::max(height, std::min(g_shots[j].image.height(),
                g_shots[j].image.height() * cellWidth / std::max(1, g_shots[j].image.width())));
        rowHeights.push_back(height + label + margin);
    }
    int total = margin;
    for (int height : rowHeights)
        total += height;
    QImage sheet(columns * (cellWidth + margin) + margin, total, QImage::Format_RGB32);
    sheet.fill(QColor(224, 224, 224));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    int y = margin;
    for (size_t i = 0; i < g_shots.size(); ++i) {
        const size_t column = i % columns;
        if (i > 0 && column == 0)
            y += rowHeights[i / columns - 1];
        const int x = margin + static_cast<int>(column) * (cellWidth + margin);
        QImage image = g_shots[i].image;
        if (image.width() > cellWidth)
            image = image.scaledToWidth(cellWidth, Qt::SmoothTransformation);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, y, cellWidth, label), Qt::AlignLeft | Qt::AlignVCenter,
            g_shots[i].file);
        painter.drawImage(x, y + label, image);
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(x - 1, y + label - 1, image.width() + 1, image.height() + 1);
    }
    painter.end();
    const QString path = g_folder + "/index.png";
    if (!sheet.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        g_failed = true;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// The offscreen platform cannot pass a fixed window size on and says so for every sheet.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains("propagateSizeHints"))
        return;
    std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietOffscreenNotes);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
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
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
        QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    quillon::StartGui(app, "Korvath", ":/icons/141.png");
    for (const char* face : {"MS Shell Dlg", "MS Sans Serif", "Courier", "MS Serif"})
        std::printf("font %s: %s\n", face,
            qPrintable(QFontInfo(quillon::FaceFont(face, 8)).family()));

    KorvathSheet("korvath-Schedule.png", SampleRow(CDBScheduleObj::RepeatWeekly));
    ParvelleWizard("parvelle-Properties-schedule-middle.png", false);
    ParvelleWizard("parvelle-Properties-schedule-last.png", true);
    const char* const repeats[] = {"none", "once", "daily", "weekly", "monthly", "timer"};
    for (int repeat = 0; repeat < 6; ++repeat)
        KorvathSheet(QString("korvath-Schedule-repeat-%1.png").arg(repeats[repeat]), SampleRow(repeat));
    KorvathSheet("korvath-Schedule-disabled.png", SampleRow(CDBScheduleObj::RepeatWeekly, 0));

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
    KorvathBox("korvath-Korvath-integer.png", SampleRow(CDBScheduleObj::RepeatTimer),
        [](CPageSchedule<CPageRoot>& page) {
            quillon::FindControl<QLineEdit>(&page, 1024)->setText("9o");
        });

    WizardShots(Save, GrabBox);

    ContactSheet();
    return g_failed ? 1 : 0;
}
