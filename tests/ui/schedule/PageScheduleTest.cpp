// The schedule page on real widgets inside a real sheet host, in both of its forms. Boxes go to
// the recording user interface; TZ is Europe/Berlin (set by the GUI test main).

#include "GuiTest.h"

#include "engine/job/ZemItem.h"
#include "model/core/TextUtils.h"
#include "platform/system/Clock.h"
#include "platform/desktop/UiService.h"
#include "support/RecordingUi.h"
#include "ui/controls/ControlIds.h"
#include "ui/schedule/PageSchedule.h"
#include "ui/sheet/SheetHost.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <ctime>
#include <memory>
#include <string>

using quillon::CRecordingUi;
using quillon::CSheetHost;
using quillon::FindControl;
using KorvathPage = CPageSchedule<CPageRoot>;
using ParvellePage = CPageSchedule<CPageWizard>;

namespace {

// Base row for every test: ID 7, enabled by default, timer 60, days of week 2 (Monday, as the
// day-box clicks show), days of month "1", start 14 March 2024 08:30:00 local time. The repeat
// value is chosen per test.
CDBScheduleObj Row(int repeat, int enabled = 1)
{
    CDBScheduleObj row;
    row.m_nID = 7;
    row.m_strName = "Nightly";
    row.m_strDescription = "Sol.Proj.Job.Docs";
    row.m_strTargetFile = "/data/job.dat";
    row.m_nRepeat = repeat;
    row.m_nEnabled = enabled;
    row.m_nTimer = 60;
    row.m_nDaysOfWeek = 2;
    row.m_strDaysOfMonth = "1";
    row.m_tStartDateTime = quillon::MakeLocalTime(2024, 3, 14, 8, 30, 0);
    return row;
}

// Adds the days of week, days of month, timer and enable flag to Equals, so a test sees a change
// to any of them.
bool SameRow(const CDBScheduleObj& a, const CDBScheduleObj& b)
{
    return a.Equals(b) && a.m_nDaysOfWeek == b.m_nDaysOfWeek &&
           a.m_strDaysOfMonth == b.m_strDaysOfMonth && a.m_nTimer == b.m_nTimer &&
           a.m_nEnabled == b.m_nEnabled;
}

// Korvath's "Schedule" sheet over a copy of a row, shown without a modal loop.
struct KorvathSheet {
    // The page holds its own copy of the row in m_schedule; tests compare it with the row they
    // passed in to see what OK wrote. Page is declared before sheet, so the sheet is destroyed
    // first while its page still exists.
    explicit KorvathSheet(const CDBScheduleObj& row) : page(row)
    {
        sheet.AddPage(&page);
    }
    // Show and wait for activation so mouse clicks and focus checks, such as the refused-timer
    // test's focusWidget, act on a live active window.
    void Open()
    {
        QVERIFY(sheet.Prepare());
        sheet.show();
        sheet.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
    }
    template <class T = QWidget>
    T* Control(int id) const
    {
        // Looks a page control up by its numeric ID; T stays QWidget where only enabling is
        // checked.
        return FindControl<T>(&page, id);
    }
    void ClickOk() { FindControl<QPushButton>(&sheet, quillon::kIdOk)->click(); }
    // A refused OK leaves the sheet not ended, so this is false.
    bool Accepted() const { return sheet.IsEnded() && sheet.result() == quillon::kIdOk; }

    KorvathPage page;
    CSheetHost sheet {"Schedule"};
};

} // namespace

class PageScheduleTest : public QObject {
    Q_OBJECT

private slots:
    // The application name is set per test because the refused-timer box is expected with the
    // caption "Korvath"; a fresh recording UI starts each test with no boxes.
    void init()
    {
        QCoreApplication::setApplicationName("Korvath");
        ui = std::make_unique<CRecordingUi>();
    }
    void cleanup() { ui.reset(); }

    void controlsCarryTheirIdsTextsAndTabOrder();
    void enablingFollowsRepeatAndEnable();
    void clicksRefreshTheEnabling();
    void startRoundTripsThroughThePickers();
    void startInsideTheSkippedHourBecomesTheHourAfter();
    void startInTheRepeatedHourSavesUnchanged();
    void daysOfWeekSetTheirBitsAndKeepTheOthers();
    void textFieldsAndTheEnableFlagGoBothWays();
    void descriptionTipReadsTheNamesAsTheLogWritesThem();
    void rowCheckKeepsThePageWithItsMessage();
    void refusedTimerTextKeepsRowAndPage();
    void mistypedTimerDoesNotDropAChangedStart();
    void parvelleFillsNameAndDescriptionFromTheItem();
    void parvelleNextCopiesOnlyAValidRow();
    void korvathOkCopiesNowhereAndCancelAnswersTwo();

private:
    std::unique_ptr<CRecordingUi> ui;
};

void PageScheduleTest::controlsCarryTheirIdsTextsAndTabOrder()
{
    KorvathSheet s(Row(3));
    s.Open();
    QCOMPARE(s.page.objectName(), QString("CPageSchedule"));
    QCOMPARE(s.Control<QCheckBox>(1085)->text(), QString("Enable Schedule"));
    // The radio buttons follow kRepeatIds, and button i stands for Repeat value i;
    // enablingFollowsRepeatAndEnable depends on that mapping.
    const char* repeats[] = {"None", "Once", "Daily", "Weekly", "Monthly", "Timer"};
    for (size_t i = 0; i < KorvathPage::kRepeatIds.size(); ++i)
        QCOMPARE(s.Control<QRadioButton>(KorvathPage::kRepeatIds[i])->text(), QString(repeats[i]));
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (size_t i = 0; i < KorvathPage::kDayIds.size(); ++i)
        QCOMPARE(s.Control<QCheckBox>(KorvathPage::kDayIds[i])->text(), QString(days[i]));
    QVERIFY(s.Control<QDateEdit>(1003)->calendarPopup());
    QVERIFY(s.Control<QTimeEdit>(1004)->displayFormat().contains("ss"));
    // Name 1001, description 1002, days of month 1023 and timer 1024 are plain line edits.
    for (int id : {1001, 1002, 1023, 1024})
        QVERIFY2(s.Control<QLineEdit>(id), qPrintable(QString::number(id)));

    // Tab walks the controls in the template's order (Repeat as in its group).
    const int order[] = {1085, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1012, 1013, 1014, 1015,
        1016, 1017, 1018, 1019, 1020, 1021, 1023, 1024};
    // From each control, skips widgets that take no focus, then skips the inner widgets of the
    // previous editor, and expects the next ID in order. The failure message names the widget that
    // was found instead.
    QWidget* previous = s.Control(order[0]);
    for (size_t i = 1; i < std::size(order); ++i) {
        QWidget* next = previous->nextInFocusChain();
        while (next && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        // Editors have inner widgets (the spin box's line edit) that follow them.
        while (next && (next->parentWidget() == previous || next->focusPolicy() == Qt::NoFocus))
            next = next->nextInFocusChain();
        QVERIFY2(quillon::GetControlId(next) == order[i],
            qPrintable(QString("%1 (%2) after %3").arg(next->metaObject()->className())
                .arg(next->objectName()).arg(quillon::GetControlId(previous))));
        previous = next;
    }
}

void PageScheduleTest::enablingFollowsRepeatAndEnable()
{
    // Repeat → date picker, time picker, day boxes, days of month, timer; -1 is a row whose
    // Repeat no radio button shows, like 6.
    const struct {
        int repeat;
        bool date, time, days, month, timer;
    } table[] = {
        {0, false, false, false, false, false},
        {1, true, true, false, false, false},
        {2, false, true, false, false, false},
        {3, false, true, true, false, false},
        {4, false, true, false, true, false},
        {5, false, true, false, false, true},
        {6, false, false, false, false, false},
        {-1, false, false, false, false, false},
    };
    for (const auto& row : table) {
        for (int enabled : {1, 0}) {
            KorvathSheet s(Row(row.repeat, enabled));
            s.Open();
            const QString where = QString("Repeat %1, Enable %2").arg(row.repeat).arg(enabled);
            const bool on = enabled == 1;
            auto check = [&](int id, bool expected) {
                QVERIFY2(s.Control(id)->isEnabled() == expected,
                    qPrintable(where + QString(": control %1").arg(id)));
            };
            check(1085, true);
            check(1001, on);
            check(1002, on);
            for (int id : KorvathPage::kRepeatIds)
                check(id, on);
            check(1003, on && row.date);
            check(1004, on && row.time);
            for (int id : KorvathPage::kDayIds)
                check(id, on && row.days);
            check(1023, on && row.month);
            check(1024, on && row.timer);
            // Only the radio whose index equals the row's Repeat is checked, so for 6 and -1 none
            // is.
            for (size_t i = 0; i < KorvathPage::kRepeatIds.size(); ++i)
                QVERIFY2(s.Control<QRadioButton>(KorvathPage::kRepeatIds[i])->isChecked() ==
                        (static_cast<int>(i) == row.repeat),
                    qPrintable(where));
        }
    }
}

void PageScheduleTest::clicksRefreshTheEnabling()
{
    KorvathSheet s(Row(0));
    s.Open();
    QVERIFY(!s.Control(1015)->isEnabled());
    // 1012 is Weekly: the click stores Repeat 3 at once and refreshes the enabling, turning on the
    // day boxes and the time picker while the date stays off.
    QTest::mouseClick(s.Control(1012), Qt::LeftButton);
    QVERIFY(s.Control(1015)->isEnabled());
    QVERIFY(s.Control(1004)->isEnabled());
    QVERIFY(!s.Control(1003)->isEnabled());
    QCOMPARE(s.page.m_schedule.m_nRepeat, 3);

    // Unchecking Enable leaves only the box itself enabled; OK still checks the row.
    QTest::mouseClick(s.Control(1015), Qt::LeftButton); // Monday off: no day left
    // A day click writes m_nDaysOfWeek at once, not only at OK: Monday's bit 2 cleared leaves 0.
    QCOMPARE(s.page.m_schedule.m_nDaysOfWeek, 0);
    QTest::mouseClick(s.Control(1085), Qt::LeftButton);
    for (int id : {1001, 1002, 1003, 1004, 1005, 1012, 1015, 1021, 1023, 1024})
        QVERIFY2(!s.Control(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(s.Control(1085)->isEnabled());
    // The row check runs even with Enable off and refuses Weekly with no day.
    s.ClickOk();
    QVERIFY(!s.Accepted());
    QCOMPARE(ui->boxes.size(), size_t(1));
    QCOMPARE(ui->boxes[0].text, std::string("Week selection is missing"));
}

void PageScheduleTest::startRoundTripsThroughThePickers()
{
    const CDBScheduleObj row = Row(1);
    KorvathSheet s(row);
    s.Open();
    QCOMPARE(s.Control<QDateEdit>(1003)->date(), QDate(2024, 3, 14));
    QCOMPARE(s.Control<QTimeEdit>(1004)->time(), QTime(8, 30, 0));
    s.ClickOk();
    QVERIFY(s.Accepted());
    // The start read back from the date and time pickers equals the loaded value exactly.
    QCOMPARE(s.page.m_schedule.m_tStartDateTime, row.m_tStartDateTime);
    QVERIFY(SameRow(s.page.m_schedule, row));

    // Seconds are shown, so they survive too.
    CDBScheduleObj odd = Row(1);
    // A start with seconds 41 checks that the time picker keeps seconds through load and save.
    odd.m_tStartDateTime = quillon::MakeLocalTime(2024, 7, 1, 23, 59, 41);
    KorvathSheet t(odd);
    t.Open();
    QCOMPARE(t.Control<QTimeEdit>(1004)->time(), QTime(23, 59, 41));
    t.ClickOk();
    QVERIFY(t.Accepted());
    QCOMPARE(t.page.m_schedule.m_tStartDateTime, odd.m_tStartDateTime);
}

void PageScheduleTest::startInsideTheSkippedHourBecomesTheHourAfter()
{
    // On 31 March 2024 Berlin's clocks go from 02:00 straight to 03:00.
    KorvathSheet s(Row(1));
    s.Open();
    s.Control<QDateEdit>(1003)->setDate(QDate(2024, 3, 31));
    s.Control<QTimeEdit>(1004)->setTime(QTime(2, 30, 0));
    s.ClickOk();
    QVERIFY(s.Accepted());
    const time_t saved = s.page.m_schedule.m_tStartDateTime;
    // 01:30 plus one real hour is 03:30 summer time, so the 02:30 that does not exist is saved as
    // 03:30 with DST on.
    QCOMPARE(saved, quillon::MakeLocalTime(2024, 3, 31, 1, 30, 0) + 3600);
    tm parts {};
    QVERIFY(localtime_r(&saved, &parts));
    QCOMPARE(parts.tm_hour, 3);
    QCOMPARE(parts.tm_min, 30);
    QCOMPARE(parts.tm_isdst, 1);
}

void PageScheduleTest::startInTheRepeatedHourSavesUnchanged()
{
    // On 27 October 2024 02:30 comes twice; either one loads and saves as itself.
    const time_t first = quillon::MakeLocalTime(2024, 10, 27, 1, 30, 0) + 3600;
    for (const time_t start : {first, first + 3600}) {
        CDBScheduleObj row = Row(1);
        row.m_tStartDateTime = start;
        KorvathSheet s(row);
        s.Open();
        QCOMPARE(s.Control<QTimeEdit>(1004)->time(), QTime(2, 30, 0));
        s.ClickOk();
        QVERIFY(s.Accepted());
        QCOMPARE(s.page.m_schedule.m_tStartDateTime, start);
    }
}

void PageScheduleTest::daysOfWeekSetTheirBitsAndKeepTheOthers()
{
    CDBScheduleObj row = Row(3);
    // 0x80 | 4 is 0x84. Tuesday off removes 4, Monday on adds 2 and Sunday on adds 1, giving 0x83:
    // the low seven bits are 3 and the eighth bit is kept.
    row.m_nDaysOfWeek = 0x80 | 4; // an eighth bit and Tuesday
    KorvathSheet s(row);
    s.Open();
    QVERIFY(s.Control<QCheckBox>(1016)->isChecked());
    QTest::mouseClick(s.Control(1016), Qt::LeftButton); // Tuesday off
    QTest::mouseClick(s.Control(1015), Qt::LeftButton); // Monday on
    QTest::mouseClick(s.Control(1021), Qt::LeftButton); // Sunday on
    s.ClickOk();
    QVERIFY(s.Accepted());
    QCOMPARE(s.page.m_schedule.m_nDaysOfWeek & 0x7f, 3);
    QCOMPARE(s.page.m_schedule.m_nDaysOfWeek, 0x83);
}

void PageScheduleTest::textFieldsAndTheEnableFlagGoBothWays()
{
    CDBScheduleObj row = Row(4);
    // A non-ASCII name checks that the text survives the UTF-8 to QString conversion and back.
    row.m_strName = "Backup «Docs»";
    row.m_strDescription = "A.B.C.D";
    row.m_strDaysOfMonth = "1;15";
    row.m_nTimer = 45;
    KorvathSheet s(row);
    s.Open();
    QCOMPARE(s.Control<QLineEdit>(1001)->text(), QString::fromUtf8("Backup «Docs»"));
    QCOMPARE(s.Control<QLineEdit>(1002)->text(), QString("A.B.C.D"));
    // A description longer than its field shows whole as the field's tip.
    QCOMPARE(s.Control<QLineEdit>(1002)->toolTip(), QString("A.B.C.D"));
    QCOMPARE(s.Control<QLineEdit>(1023)->text(), QString("1;15"));
    QCOMPARE(s.Control<QLineEdit>(1024)->text(), QString("45"));
    QVERIFY(s.Control<QCheckBox>(1085)->isChecked());

    s.Control<QLineEdit>(1001)->setText("Weekly «Mail»");
    s.Control<QLineEdit>(1002)->setText("X.Y");
    QCOMPARE(s.Control<QLineEdit>(1002)->toolTip(), QString("X.Y"));
    // Days of month are stored as typed; a comma list passes the row check as well as the
    // semicolon list.
    s.Control<QLineEdit>(1023)->setText("2,3");
    s.Control<QLineEdit>(1024)->setText("90");
    // The click unchecks Enable, which is saved as m_nEnabled 0.
    QTest::mouseClick(s.Control(1085), Qt::LeftButton);
    s.ClickOk();
    QVERIFY(s.Accepted());
    QCOMPARE(s.page.m_schedule.m_strName, std::string("Weekly «Mail»"));
    QCOMPARE(s.page.m_schedule.m_strDescription, std::string("X.Y"));
    QCOMPARE(s.page.m_schedule.m_strDaysOfMonth, std::string("2,3"));
    QCOMPARE(s.page.m_schedule.m_nTimer, 90);
    QCOMPARE(s.page.m_schedule.m_nEnabled, 0);
    // What the page does not show stays.
    QCOMPARE(s.page.m_schedule.m_nID, 7);
    QCOMPARE(s.page.m_schedule.m_strTargetFile, std::string("/data/job.dat"));
}

void PageScheduleTest::descriptionTipReadsTheNamesAsTheLogWritesThem()
{
    // A description made of names from a solution file, one that looks like mark-up and one with a
    // line break: its tip reads as the names, their control characters as the log writes them.
    const struct {
        std::string description;
        QString read;
    } cases[] = {
        {"Sol.<b>x&amp;y.Job.line\nbreak", "Sol.<b>x&amp;y.Job.line\\nbreak"},
        {"<i>Sol</i>.Proj  two spaces.Job", "<i>Sol</i>.Proj  two spaces.Job"},
        {"A.B.C.D", "A.B.C.D"},
    };
    for (const auto& c : cases) {
        CDBScheduleObj row = Row(4);
        row.m_strDescription = c.description;
        KorvathSheet s(row);
        s.Open();
        // The tip is compared after ReadText: tags and entities in the names stay literal, and the
        // line break reads as a backslash and n.
        QCOMPARE(quillon::test::ReadText(s.Control<QLineEdit>(1002)->toolTip()), c.read);
    }
}

void PageScheduleTest::rowCheckKeepsThePageWithItsMessage()
{
    // A null message means OK is accepted. Blanks alone count as no name; the eighth day bit alone
    // counts as no day; day 32 and letters are refused, and blanks around numbers are allowed; 30
    // is the smallest timer accepted.
    const struct {
        const char* name;
        int repeat;
        int enabled;
        const char* rowName;
        int days;
        const char* month;
        int timer;
        const char* message; // null: accepted
    } table[] = {
        {"blank name", 0, 1, "   ", 2, "1", 60, "Name is missing"},
        {"no Repeat chosen", 6, 1, "Job", 2, "1", 60, "Wrong Schedule Type"},
        {"weekly without days", 3, 1, "Job", 0, "1", 60, "Week selection is missing"},
        {"weekly without days, disabled", 3, 0, "Job", 0, "1", 60, "Week selection is missing"},
        {"weekly, eighth bit only", 3, 1, "Job", 0x80, "1", 60, "Week selection is missing"},
        {"monthly, empty", 4, 1, "Job", 2, "", 60, "Wrong monnth format"},
        {"monthly, 32", 4, 1, "Job", 2, "1,32", 60, "Wrong monnth format: '32'"},
        {"monthly, letter", 4, 1, "Job", 2, "3;x", 60, "Wrong monnth format: 'x'"},
        {"monthly, blanks around", 4, 1, "Job", 2, " 5 , 7", 60, nullptr},
        {"timer 29", 5, 1, "Job", 2, "1", 29, "Wrong Timer format, Timer value must be more than 30 minutes"},
        {"timer 30", 5, 1, "Job", 2, "1", 30, nullptr},
    };
    for (const auto& c : table) {
        // ui lives for a whole test function, so its boxes are cleared for each case.
        ui->boxes.clear();
        CDBScheduleObj row = Row(c.repeat, c.enabled);
        row.m_strName = c.rowName;
        row.m_nDaysOfWeek = c.days;
        row.m_strDaysOfMonth = c.month;
        row.m_nTimer = c.timer;
        KorvathSheet s(row);
        s.Open();
        s.ClickOk();
        if (!c.message) {
            QVERIFY2(s.Accepted(), c.name);
            QVERIFY2(ui->boxes.empty(), c.name);
            continue;
        }
        // A refusal keeps the sheet open on this page and shows exactly one info box owned by the
        // page, captioned "Message", with no icon and only OK.
        QVERIFY2(!s.Accepted() && s.sheet.isVisible(), c.name);
        QCOMPARE(s.sheet.GetActivePage(), &s.page);
        QVERIFY2(ui->boxes.size() == 1, c.name);
        QCOMPARE(ui->boxes[0].kind, std::string("info"));
        QCOMPARE(ui->boxes[0].text, std::string(c.message));
        QCOMPARE(ui->boxes[0].caption, std::string("Message"));
        QCOMPARE(ui->boxes[0].owner, static_cast<void*>(static_cast<QWidget*>(&s.page)));
        QCOMPARE(ui->boxes[0].icon, quillon::kIconNone);
        QCOMPARE(ui->boxes[0].buttons, quillon::kBoxOk);
    }
    // The row without a chosen Repeat was stored as -1 before the check refused it.
    KorvathSheet s(Row(6));
    s.Open();
    s.ClickOk();
    QCOMPARE(s.page.m_schedule.m_nRepeat, -1);
}

void PageScheduleTest::refusedTimerTextKeepsRowAndPage()
{
    // read false means the text is refused as an integer: empty, trailing letters, inner blanks
    // and values past int range such as 2147483648. Surrounding whitespace and a plus sign are
    // allowed. The last value is written -2147483647 - 1 because the literal 2147483648 does not
    // fit in int.
    const struct {
        const char* text;
        bool read;
        int timer;
        const char* message; // the row check's, for a text that was read
    } table[] = {
        {"abc", false, 0, nullptr},
        {"", false, 0, nullptr},
        {"12a", false, 0, nullptr},
        {"1 2", false, 0, nullptr},
        {"99999999999", false, 0, nullptr},
        {"2147483648", false, 0, nullptr},
        {" 45 ", true, 45, nullptr},
        {"\t+2147483647", true, 2147483647, nullptr},
        {"-5", true, -5, "Wrong Timer format, Timer value must be more than 30 minutes"},
        {"-2147483648", true, -2147483647 - 1,
            "Wrong Timer format, Timer value must be more than 30 minutes"},
    };
    for (const auto& c : table) {
        ui->boxes.clear();
        const CDBScheduleObj row = Row(5);
        KorvathSheet s(row);
        s.Open();
        auto* timer = s.Control<QLineEdit>(1024);
        timer->setText(c.text);
        // Focus moves to the name field first, so the test can see a refused read put focus back
        // on the timer field.
        s.Control(1001)->setFocus();
        s.ClickOk();
        if (c.read && !c.message) {
            QVERIFY2(s.Accepted() && ui->boxes.empty(), c.text);
            QCOMPARE(s.page.m_schedule.m_nTimer, c.timer);
            continue;
        }
        QVERIFY2(ui->boxes.size() == 1, c.text);
        // A refused text shows a warning captioned with the application name, returns focus to the
        // timer, keeps both the row and the typed text, and leaves the sheet open.
        if (!c.read) {
            QCOMPARE(ui->boxes[0].text, std::string("Please enter an integer."));
            QCOMPARE(ui->boxes[0].caption, std::string("Korvath"));
            QCOMPARE(ui->boxes[0].icon, quillon::kIconWarning);
            QCOMPARE(ui->boxes[0].buttons, quillon::kBoxOk);
            QVERIFY2(QApplication::focusWidget() == timer, c.text);
            QVERIFY2(SameRow(s.page.m_schedule, row), c.text);
            QCOMPARE(timer->text(), QString(c.text));
            QVERIFY2(s.sheet.isVisible() && !s.sheet.IsEnded(), c.text);
            continue;
        }
        // Read, then refused by the row check.
        QCOMPARE(s.page.m_schedule.m_nTimer, c.timer);
        QCOMPARE(ui->boxes[0].text, std::string(c.message));
        QCOMPARE(ui->boxes[0].caption, std::string("Message"));
        QVERIFY2(!s.Accepted() && s.sheet.isVisible(), c.text);
    }
}

void PageScheduleTest::mistypedTimerDoesNotDropAChangedStart()
{
    const CDBScheduleObj row = Row(5);
    KorvathSheet s(row);
    s.Open();
    s.Control<QDateEdit>(1003)->setDate(QDate(2024, 5, 2));
    s.Control<QTimeEdit>(1004)->setTime(QTime(6, 15, 0));
    s.Control<QLineEdit>(1024)->setText("6o");
    // A click on a Repeat button reads first: refused, the controls stay as they are.
    QTest::mouseClick(s.Control(1014), Qt::LeftButton);
    QCOMPARE(s.Control<QTimeEdit>(1004)->time(), QTime(6, 15, 0));
    QCOMPARE(s.Control<QLineEdit>(1024)->text(), QString("6o"));
    s.ClickOk();
    QVERIFY(!s.Accepted());
    QVERIFY(SameRow(s.page.m_schedule, row));
    // One box comes from the refused read on the click, the other from OK.
    QCOMPARE(ui->boxes.size(), size_t(2));

    s.Control<QLineEdit>(1024)->setText("60");
    s.ClickOk();
    QVERIFY(s.Accepted());
    // Once the timer reads, OK also saves the date and time set before the refused attempts.
    QCOMPARE(s.page.m_schedule.m_tStartDateTime, quillon::MakeLocalTime(2024, 5, 2, 6, 15, 0));
    QCOMPARE(s.page.m_schedule.m_nTimer, 60);
}

void PageScheduleTest::parvelleFillsNameAndDescriptionFromTheItem()
{
    // With no row name, the name is the trimmed From name, then "-" and the trimmed To name when
    // there is one: "Docs " and " Bk" give "Docs-Bk", while an empty To gives "Docs". A row name
    // already set is kept. The description joins solution, project, job and From name with dots.
    const struct {
        const char* rowName;
        const char* to;
        const char* name;
        const char* description;
    } table[] = {
        {"", " Bk", "Docs-Bk", "Sol.Proj.Job.Docs"},
        {"", "", "Docs", "Sol.Proj.Job.Docs"},
        {"Kept", " Bk", "Kept", "Sol.Proj.Job.Docs"},
    };
    for (const auto& c : table) {
        CZemItem item;
        item.SetSolutionName("Sol");
        item.SetProjectName("Proj");
        item.SetJobName("Job");
        item.GetFromPoint().SetName("Docs ");
        item.GetToPoint().SetName(c.to);
        item.GetSchedule().m_strName = c.rowName;
        ParvellePage page(&item);
        CSheetHost sheet("Properties", nullptr, 0, CSheetHost::Mode::Wizard);
        sheet.AddPage(&page);
        QVERIFY(sheet.Prepare());
        QCOMPARE(FindControl<QLineEdit>(&page, 1001)->text(), QString(c.name));
        QCOMPARE(FindControl<QLineEdit>(&page, 1002)->text(), QString(c.description));
        // The item's names are trimmed in place.
        QCOMPARE(item.GetFromPoint().GetName(), std::string("Docs"));
        QCOMPARE(item.GetToPoint().GetName(), TrimCopy(c.to));
    }
    // Without an item: an empty row, and no defaults.
    ParvellePage page(nullptr);
    CSheetHost sheet("Properties", nullptr, 0, CSheetHost::Mode::Wizard);
    sheet.AddPage(&page);
    QVERIFY(sheet.Prepare());
    QVERIFY(FindControl<QLineEdit>(&page, 1001)->text().isEmpty());
    QCOMPARE(page.GetItem(), nullptr);
}

void PageScheduleTest::parvelleNextCopiesOnlyAValidRow()
{
    CZemItem item;
    item.GetFromPoint().SetName("Docs");
    item.GetSchedule() = Row(3);
    item.GetSchedule().m_nDaysOfWeek = 0;
    const CDBScheduleObj before = item.GetSchedule();
    ParvellePage page(&item);
    CPageWizard last;
    CSheetHost sheet("Properties", nullptr, 0, CSheetHost::Mode::Wizard);
    sheet.AddPage(&page);
    sheet.AddPage(&last);
    QVERIFY(sheet.Prepare());
    sheet.show();
    auto* next = FindControl<QPushButton>(&sheet, quillon::ID_WIZNEXT);
    next->click();
    // Next with no day chosen stays on page 0 and leaves the item's schedule untouched.
    QCOMPARE(sheet.GetActiveIndex(), 0);
    QVERIFY(SameRow(item.GetSchedule(), before));
    QCOMPARE(ui->boxes.size(), size_t(1));
    QCOMPARE(ui->boxes[0].text, std::string("Week selection is missing"));

    // Friday is bit 32, the only bit set since the row's days were cleared to 0.
    QTest::mouseClick(FindControl(&page, 1019), Qt::LeftButton); // Friday
    next->click();
    // A valid row lets Next move to page 1 and copies the page's row into the item.
    QCOMPARE(sheet.GetActiveIndex(), 1);
    QCOMPARE(item.GetSchedule().m_nDaysOfWeek, 32);
    QVERIFY(SameRow(item.GetSchedule(), page.m_schedule));

    // In a properties sheet OK does the same.
    ParvellePage properties(&item);
    CSheetHost source("Properties");
    source.AddPage(&properties);
    QVERIFY(source.Prepare());
    source.show();
    FindControl<QLineEdit>(&properties, 1024)->setText("45");
    QTest::mouseClick(FindControl(&properties, 1014), Qt::LeftButton); // Timer
    FindControl<QPushButton>(&source, quillon::kIdOk)->click();
    QVERIFY(source.IsEnded());
    QCOMPARE(item.GetSchedule().m_nRepeat, 5);
    QCOMPARE(item.GetSchedule().m_nTimer, 45);
}

void PageScheduleTest::korvathOkCopiesNowhereAndCancelAnswersTwo()
{
    const CDBScheduleObj row = Row(2);
    CDBScheduleObj original = row;
    {
        KorvathSheet s(original);
        // RunModal gets the modal call and the steps to perform on the open sheet; OK changes only
        // the page's copy, so original still equals row.
        const int result = quillon::test::RunModal(s.sheet, [&] { return s.sheet.DoModal(); }, [&] {
            s.Control<QLineEdit>(1001)->setText("Changed");
            s.ClickOk();
        });
        QCOMPARE(result, quillon::kIdOk);
        QCOMPARE(s.page.m_schedule.m_strName, std::string("Changed"));
        QVERIFY(SameRow(original, row));
    }
    {
        KorvathSheet s(original);
        const int result = quillon::test::RunModal(s.sheet, [&] { return s.sheet.DoModal(); }, [&] {
            s.Control<QLineEdit>(1001)->setText("Changed");
            FindControl<QPushButton>(&s.sheet, quillon::kIdCancel)->click();
        });
        // Cancel ends the modal loop with kIdCancel, and the row passed in is unchanged.
        QCOMPARE(result, quillon::kIdCancel);
        QVERIFY(SameRow(original, row));
    }
}

QUILLON_GUI_TEST(PageScheduleTest)
#include "PageScheduleTest.moc"
