/*
 * Runs the scheduler's main window: a schedule list, a list of the selected schedule's launch
 * orders, a status line, Details, Close and Stop buttons and two progress bars. Initialize starts
 * the schedule executer, a timer that animates the tray icon and refreshes the lists when
 * visibility changes, and the message listener; End stops all of these once and the destructor
 * calls it again without effect. OnMsg copies the engine messages the dialog shows into a
 * mutex-guarded queue and hands them to the dialog's thread with a queued call, where they are
 * shown in batches at most once per pacing interval. Reads of the document go through
 * CLockExecuter, and a lock that cannot be taken in time skips that step without a message.
 */
#include "tray/MainDialog.h"

#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "model/log/LogStatus.h"
#include "platform/text/StrUtil.h"
#include "platform/desktop/UiService.h"
#include "scheduler/LockExecuter.h"
#include "scheduler/LockExecuterException.h"
#include "tray/AboutDlg.h"
#include "tray/TrayHost.h"
#include "ui/app/DisplayPacer.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/ListHelpers.h"
#include "ui/controls/ShownNames.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

namespace {

const char kListenerName[] = "CMainDialog";
// The property of a list that keeps its columns' widths as made.
const char kLeastWidths[] = "leastWidths";

// The stored URL of an FTP point puts "/" between the host and a remote path that begins with one;
// the reader sees the address with a single "/" there.
std::string OneSlashAfterFtpHost(std::string text)
{
    constexpr std::string_view kScheme = "ftp://";
    for (size_t at = 0; at + kScheme.size() <= text.size();) {
        if (!quillon::EqualsNoCaseAscii(std::string_view(text).substr(at, kScheme.size()), kScheme)) {
            ++at;
            continue;
        }
        const size_t host = at + kScheme.size();
        const size_t slash = text.find_first_of("/\r\n ", host);
        if (slash != std::string::npos && slash > host && text.compare(slash, 2, "//") == 0)
            text.erase(slash, 1);
        at = host;
    }
    return text;
}
const char kTip[] = "Parvelle";
const char kTipWorking[] = "Parvelle - Working";
const char kRunQuestion[] = "Are you sure you want to run transaction now?";
const char kRunCaption[] = "Run confirmation";
const char kBusyRun[] = "The job was not started: the scheduler is busy. Please try again later.";
const char kBusySave[] =
    "The schedule was not saved: the scheduler is busy. Please try again later.";
const char kNotSaved[] = "The schedule was not saved:";
// OnCopyData reads only remote requests that carry this code.
const int kRemoteCode = 582;

// The client area less the dialog's margin on every side.
constexpr int kMargin = 4;
// Upper bound in pixels for the schedule list's height; Layout gives it half the client height, up
// to this limit.
constexpr int kScheduleListMax = 80;

QIcon IconOf(int id)
{
    return QIcon(QString(":/icons/%1.png").arg(id));
}

// Builds a whole-row, single-selection list with the given titles and starting widths, and stores
// those widths in a property so FitColumns never makes a column narrower than it was made.
QTreeWidget* MakeList(QWidget* parent, int id, const std::vector<std::pair<const char*, int>>& columns)
{
    auto* list = new QTreeWidget(parent);
    quillon::SetControlId(list, id);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setContextMenuPolicy(Qt::NoContextMenu);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const auto& column : columns)
        titles << column.first;
    list->setHeaderLabels(titles);
    // The position column is narrower than the style's smallest section.
    list->header()->setMinimumSectionSize(0);
    for (size_t i = 0; i < columns.size(); ++i) {
        list->setColumnWidth(static_cast<int>(i), columns[i].second);
        list->headerItem()->setTextAlignment(static_cast<int>(i), Qt::AlignLeft | Qt::AlignVCenter);
    }
    list->header()->setStretchLastSection(false);
    // The lambda runs at once, copying the widths into a variant list, so the property does not
    // depend on the columns argument afterwards.
    list->setProperty(kLeastWidths, [&columns] {
        QVariantList widths;
        for (const auto& column : columns)
            widths << column.second;
        return widths;
    }());
    return list;
}

// Each column as wide as its header and its longest text, never narrower than it was made: the
// names and descriptions are whole, whatever the font.
void FitColumns(QTreeWidget* list)
{
    const QVariantList least = list->property(kLeastWidths).toList();
    QHeaderView* header = list->header();
    // Header room is the title's width plus twice the style's header margin plus 8. Example: a
    // 40-pixel title with a 4-pixel margin needs 56 pixels.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    for (int i = 0; i < list->columnCount(); ++i) {
        const int headerWidth = header->fontMetrics().horizontalAdvance(list->headerItem()->text(i)) + margins;
        const int given = i < least.size() ? least[i].toInt() : 0;
        // The widest of the starting width, the header and the rows' hint; the call goes through
        // QAbstractItemView, where sizeHintForColumn is public, and still dispatches to the tree's
        // version.
        list->setColumnWidth(i, std::max({given, headerWidth, static_cast<QAbstractItemView*>(list)->sizeHintForColumn(i)}));
    }
}

} // namespace

// Builds the controls and registers the commands; the executer, the timer and the listener only
// start in Initialize.
CMainDialog::CMainDialog(ITrayHost* host, QWidget* parent) : QDialog(parent), m_pHost(host)
{
    setObjectName("CMainDialog");
    setWindowTitle("Scheduled Tasks");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(quillon::DialogTemplateFont());
    CreateControls();
    resize(640, 400);

    AddCommand(ID_RUN_JOB_NOW, [this] { RunJobNow(); });
    // Properties acts on whichever list was last clicked: 0 edits the selected schedule, any other
    // value brings the launch details forward.
    AddCommand(ID_PROPERTIES, [this] {
        if (m_nClickedList == 0)
            EditSchedule(SelectedSchedule());
        else
            ShowDetails(true);
    });
    AddCommand(quillon::ID_APP_ABOUT, [this] { ShowAbout(); });
    AddCommand(ID_ABOUT_KORVATH, [this] { ShowAbout(); });
}

CMainDialog::~CMainDialog()
{
    End(0);
}

void CMainDialog::CreateControls()
{
    // These widths are minimums; FitColumns widens each column after every refill.
    m_pSchedules = MakeList(this, IDC_SCHEDULES,
        {{"Name", 85}, {"Repeat", 85}, {"Run", 85}, {"Description", 255}, {"Status", 55}});
    // A schedule is named after its source, whose name may be a folder's.
    quillon::ShowNamesEscaped(m_pSchedules);
    // The first, untitled column holds the row's position, which is why MakeList allows sections
    // with no minimum width.
    m_pLaunches = MakeList(this, IDC_LAUNCHES,
        {{"", 20}, {"Scheduled", 105}, {"Performed", 105}, {"Status", 105}});
    m_pStatus = new QLabel(this);
    quillon::SetControlId(m_pStatus, IDC_STATUS);
    // File names: a name that looks like mark-up reads as it is.
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pDetails = new QPushButton("Details", this);
    quillon::SetControlId(m_pDetails, IDC_DETAILS);
    m_pClose = new QPushButton("Close", this);
    quillon::SetControlId(m_pClose, IDC_CLOSE);
    m_pStop = new QPushButton("Stop", this);
    quillon::SetControlId(m_pStop, IDC_STOP);
    // None of these buttons becomes the default, so Return reaches keyPressEvent and hides the
    // window.
    for (QPushButton* button : {m_pDetails, m_pClose, m_pStop})
        button->setAutoDefault(false);
    m_pOperationBar = new QProgressBar(this);
    quillon::SetControlId(m_pOperationBar, IDC_OPERATION_BAR);
    m_pFileBar = new QProgressBar(this);
    quillon::SetControlId(m_pFileBar, IDC_FILE_BAR);
    for (QProgressBar* bar : {m_pOperationBar, m_pFileBar}) {
        bar->setTextVisible(false);
        bar->hide();
    }
    // Each driver collects progress commands from ProcessMsg and applies them when ShowQueued
    // flushes it, once per batch.
    m_pOperationDriver = std::make_unique<quillon::CProgressBarDriver>(m_pOperationBar);
    m_pFileDriver = std::make_unique<quillon::CProgressBarDriver>(m_pFileBar);

    connect(m_pStop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(m_pClose, &QPushButton::clicked, this, [this] { HideToTray(); });
    connect(m_pDetails, &QPushButton::clicked, this, [this] { ShowDetails(true); });
    connect(m_pSchedules, &QTreeWidget::itemSelectionChanged, this,
        [this] { OnScheduleSelectionChanged(); });
    connect(m_pLaunches, &QTreeWidget::itemSelectionChanged, this,
        [this] { OnLaunchSelectionChanged(); });
    // A click records which list is current for Properties and the context menu, then refreshes an
    // open detail note without opening one.
    connect(m_pSchedules, &QTreeWidget::itemClicked, this, [this] {
        m_nClickedList = 0;
        ShowDetails(false);
    });
    connect(m_pLaunches, &QTreeWidget::itemClicked, this, [this] {
        m_nClickedList = 1;
        ShowDetails(false);
    });
    // Double-clicks do nothing while the dialog reports itself locked.
    connect(m_pSchedules, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (!IsLocked() && item)
            EditSchedule(static_cast<const CDBScheduleObj*>(quillon::GetItemDataPointer(item)));
    });
    connect(m_pLaunches, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (!IsLocked() && item)
            ShowDetails(true);
    });
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, [this] { ShowQueued(); });
}

void CMainDialog::Initialize()
{
    // The note must exist before UpdateData, which asks for its edit control, and the lists are
    // laid out before their first fill.
    m_nCurrentIcon = kIconProgram;
    setWindowIcon(IconOf(m_nCurrentIcon));
    m_note.Create(this);
    m_note.HideIfVisible();
    Layout();
    UpdateData();
    m_doc.SetScheduleSheet(&m_sheet);
    CMsgBox::Instance().RegisterListener(kListenerName, this);

    m_pExecuter = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    // The tick set through SetExecuterTick is passed on before Start; the application sets it only
    // when tests ask for it.
    m_pExecuter->SetTickLength(m_executerTick);
    // After every request the executer used up, working ends and the lists are read again, also
    // when nothing ran (no run record would ever clear it then).
    m_pExecuter->SetRequestUsedNotice(
        [this] { QMetaObject::invokeMethod(this, "OnRequestUsed", Qt::QueuedConnection); });
    m_pExecuter->Start();

    // Each tick runs OnTimer, which handles the tray icon and queues the visibility refresh; the
    // first refresh also fills the lists.
    m_timer.start(kTimerMs);
    UpdateTrayState();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// The flag makes End run only once: later calls, including the destructor's, return at once.
void CMainDialog::End(int code)
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_timer.stop();
    m_showTimer.stop();
    CMsgBox::Instance().Remove(this);
    // A running job stops at its next step and its rows are finished before the executer ends.
    // The stop goes out even when no run record has arrived yet (a scheduled job may have just
    // begun); a run that starts later clears it.
    if (m_pExecuter) {
        // The executer first: once the stop is out, no launch order may start and clear it.
        m_pExecuter->Stop();
        CMsgSend(MSG_STOP, 1);
        m_pExecuter->Join();
    }
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Messages still waiting are dropped rather than shown on a dialog that has ended.
        m_queue.clear();
    }
    m_note.hide();
    hide();
    // In the program, Ended makes the application leave its event loop.
    emit Ended(code);
}

void CMainDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

// Returns early when a resize comes before the lists exist. The schedule list takes half the
// client height, capped at kScheduleListMax, and the launch list fills the rest down to 40 pixels
// above the bottom, where the status line, the buttons and the bars sit. Example: a 400-high
// window less its margins leaves 392, half is 196, capped to 80, and the launch list spans 86 to
// 356.
void CMainDialog::Layout()
{
    if (!m_pSchedules)
        return;
    const QRect client = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int left = client.left();
    const int top = client.top();
    const int right = client.left() + client.width();
    const int bottom = client.top() + client.height();
    const int scheduleHeight = std::min((bottom - top) / 2, kScheduleListMax);
    m_pSchedules->setGeometry(left, top, right - left, scheduleHeight);
    const int launchTop = top + scheduleHeight + 2;
    m_pLaunches->setGeometry(left, launchTop, right - left, std::max(0, bottom - 40 - launchTop));
    m_pStatus->setGeometry(left, bottom - 40, right - left, 16);
    m_pDetails->setGeometry(6, bottom - 18, 60, 18);
    m_pClose->setGeometry(72, bottom - 18, 60, 18);
    m_pStop->setGeometry(138, bottom - 18, 60, 18);
    // The operation bar fills the upper half of the 18-pixel button row and the file bar the lower
    // 9 pixels, both starting at x 200, to the right of Stop.
    m_pOperationBar->setGeometry(200, bottom - 18, std::max(0, right - 200), 18 / 2);
    m_pFileBar->setGeometry(200, bottom - 9, std::max(0, right - 200), 9);
}

// Pushes state into the controls: while a job is working only Stop is usable, and Details also
// needs a note with an edit control, hidden, plus a selected row in either list.
void CMainDialog::UpdateData()
{
    m_pStatus->setText(QString::fromStdString(m_strStatus));
    m_pStop->setEnabled(m_bWorking);
    m_pSchedules->setEnabled(!m_bWorking);
    m_pLaunches->setEnabled(!m_bWorking);
    m_pDetails->setEnabled(!m_bWorking && m_note.GetEdit() && m_note.isHidden() && HasSelectedRow());
}

bool CMainDialog::HasSelectedRow() const
{
    return !m_pSchedules->selectedItems().isEmpty() || !m_pLaunches->selectedItems().isEmpty();
}

const CDBScheduleObj* CMainDialog::SelectedSchedule() const
{
    const QList<QTreeWidgetItem*> selected = m_pSchedules->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    return static_cast<const CDBScheduleObj*>(quillon::GetItemDataPointer(selected.front()));
}

bool CMainDialog::IsTrayAvailable() const
{
    // With no host the dialog behaves as if a tray exists.
    return !m_pHost || m_pHost->IsTrayAvailable();
}

void CMainDialog::OnTimer()
{
    // UpdateTrayState sets the skip count to 1, so the tray update and the refresh run on every
    // other tick.
    if (m_nSkip > 0) {
        --m_nSkip;
        return;
    }
    UpdateTrayState();
    // The refresh is queued, so it runs after this timer event has returned.
    QMetaObject::invokeMethod(this, [this] { RefreshOnVisibility(); }, Qt::QueuedConnection);
}

void CMainDialog::UpdateTrayState()
{
    // While animating, the icon alternates between the two working icons on each call; otherwise
    // it is set to the second working icon once and then left alone.
    int icon = 0;
    if (m_bAnimate)
        icon = m_nCurrentIcon != kIconWorkingA ? kIconWorkingA : kIconWorkingB;
    else if (m_nCurrentIcon != kIconWorkingB)
        icon = kIconWorkingB;
    if (icon) {
        m_nCurrentIcon = icon;
        setWindowIcon(IconOf(icon));
        if (m_pHost)
            m_pHost->SetTrayIcon(icon);
    }
    // The tip is written only when the animate state is unchanged since the previous call, so it
    // follows a change one call later.
    if (m_bAnimate == m_bAnimatePrevious && m_pHost)
        m_pHost->SetTrayTip(m_bAnimate ? kTipWorking : kTip);
    m_bAnimatePrevious = m_bAnimate;
    m_nSkip = 1;
}

void CMainDialog::RefreshOnVisibility()
{
    // Skipped while locked or ended, so a refresh never starts inside another or after End.
    if (IsLocked() || m_bEnded)
        return;
    // The guard holds for the whole refresh, so the selection handlers fired by the refills return
    // early.
    const CLockDialogGuard guard(this);
    // The first call fills the lists and, when a tray exists, minimises then hides the window;
    // later calls refill only when visibility has changed since the last refill.
    if (!m_bFirstRefreshDone) {
        m_bFirstRefreshDone = true;
        m_bVisibleAtRefresh = isVisible();
        RefreshLists();
        // Without a notification area the dialog is the only way in: it stays.
        if (IsTrayAvailable()) {
            showMinimized();
            hide();
        }
        return;
    }
    if (isVisible() != m_bVisibleAtRefresh) {
        m_bVisibleAtRefresh = isVisible();
        RefreshLists();
    }
}

void CMainDialog::RefreshLists()
{
    // Does nothing while a job is working.
    if (m_bWorking)
        return;
    setUpdatesEnabled(false);
    const CDBScheduleObj* selected = SelectedSchedule();
    // A copy rather than the pointer, because LoadSchedules replaces the rows the pointer refers
    // to; the copy's ID then finds the matching row in the new list.
    m_remembered.reset();
    if (selected)
        m_remembered = *selected;
    // Clearing the document's selection first also refills the launch list for no selection before
    // the schedules are reloaded.
    SelectSchedule(nullptr);
    LoadSchedules();
    const CDBScheduleObj* row = nullptr;
    if (m_remembered)
        row = static_cast<const CDBScheduleObj*>(m_doc.GetSchedules().FindByID(m_remembered->m_nID));
    {
        // The guard keeps the programmatic selection from running OnScheduleSelectionChanged;
        // SelectSchedule below does that work exactly once.
        const CLockDialogGuard guard(this);
        ListCtrlSelectItemByData(m_pSchedules, row);
    }
    SelectSchedule(row);
    setUpdatesEnabled(true);
}

void CMainDialog::SelectSchedule(const CDBScheduleObj* schedule)
{
    try {
        // When the executer lock is not taken within kDialogWaitMs it throws; the selection is
        // then left as it was, but the controls are still updated.
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        m_doc.SelectSchedule(schedule);
        // The list's rows point into the document's launch list, just refilled.
        FillLaunches();
    } catch (const CLockExecuterException&) {
    }
    UpdateData();
}

void CMainDialog::SelectLaunchOrder(const CDBLaunchOrder* launchOrder)
{
    try {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        m_doc.SelectLaunchOrder(launchOrder);
    } catch (const CLockExecuterException&) {
    }
    UpdateData();
}

void CMainDialog::LoadSchedules()
{
    try {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        m_doc.LoadSchedules();
        // The list's rows point into the document's schedule list, just refilled.
        FillSchedules();
    } catch (const CLockExecuterException&) {
    }
}

void CMainDialog::FillSchedules()
{
    // Each row stores a pointer into the document's current schedule list, so those pointers are
    // only as good as that list until the next load.
    const CLockDialogGuard guard(this);
    m_pSchedules->clear();
    for (const CDBObj* row : m_doc.GetSchedules()) {
        const auto* schedule = static_cast<const CDBScheduleObj*>(row);
        auto* item = new QTreeWidgetItem(m_pSchedules);
        item->setText(0, QString::fromStdString(schedule->m_strName));
        item->setText(1, QString::fromStdString(schedule->GetRepeatText()));
        item->setText(2, QString::fromStdString(schedule->GetWhenText()));
        item->setText(3, QString::fromStdString(schedule->m_strDescription));
        // The status column is left empty here.
        item->setText(4, QString());
        quillon::SetItemDataPointer(item, schedule);
    }
    FitColumns(m_pSchedules);
}

void CMainDialog::FillLaunches()
{
    const CLockDialogGuard guard(this);
    m_pLaunches->clear();
    int position = 0;
    for (const CDBObj* row : m_doc.GetLaunchOrders()) {
        const auto* launch = static_cast<const CDBLaunchOrder*>(row);
        auto* item = new QTreeWidgetItem(m_pLaunches);
        // Positions count from 0 in the document's order.
        item->setText(0, QString::number(position++));
        item->setText(1, QString::fromStdString(launch->GetDateScheduledText()));
        item->setText(2, QString::fromStdString(launch->GetDatePerformedText()));
        item->setText(3, QString::fromStdString(launch->m_strStatusDescription));
        quillon::SetItemDataPointer(item, launch);
    }
    FitColumns(m_pLaunches);
}

void CMainDialog::OnScheduleSelectionChanged()
{
    if (IsLocked())
        return;
    const CDBScheduleObj* schedule = SelectedSchedule();
    SelectSchedule(schedule);
}

void CMainDialog::OnLaunchSelectionChanged()
{
    if (IsLocked())
        return;
    const QList<QTreeWidgetItem*> selected = m_pLaunches->selectedItems();
    // The wait cursor covers the document call, which may wait up to kDialogWaitMs for the
    // executer lock.
    quillon::Ui().BeginWaitCursor();
    SelectLaunchOrder(selected.isEmpty()
            ? nullptr
            : static_cast<const CDBLaunchOrder*>(quillon::GetItemDataPointer(selected.front())));
    quillon::Ui().EndWaitCursor();
}

void CMainDialog::ShowDetails(bool show)
{
    if (!m_note.GetEdit())
        return;
    // Passing true brings the note up first; the text is then read for the list last clicked and
    // set only if the note is visible, so a click with the note hidden changes nothing on screen.
    if (show && m_note.isHidden())
        m_note.showNormal();
    try {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        const std::string text = OneSlashAfterFtpHost(m_doc.GetDetails(m_nClickedList == 0));
        if (m_note.isVisible())
            m_note.SetText(text);
    } catch (const CLockExecuterException&) {
    }
    UpdateData();
}

void CMainDialog::SetStatusText(const std::string& text)
{
    m_strStatus = text;
    UpdateData();
}

void CMainDialog::RunJobNow()
{
    // Without a selected schedule there is nothing to ask about and nothing to run.
    const CDBScheduleObj* schedule = SelectedSchedule();
    if (!schedule || !m_pExecuter)
        return;
    const int answer = quillon::Ui().MessageBox(quillon::BoxOwner(this), kRunQuestion,
        kRunCaption, quillon::kBoxYesNoCancel, quillon::kIconQuestion);
    // Only Yes runs the job; No and Cancel both return.
    if (answer != quillon::kIdYes)
        return;
    // The row may have gone with a refresh while the box was open.
    schedule = SelectedSchedule();
    if (!schedule)
        return;
    try {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        // The request is made under the executer lock; a lock that cannot be taken in time tells
        // the user that the scheduler is busy and leaves working off.
        m_pExecuter->RequestRun(schedule);
    } catch (const CLockExecuterException&) {
        quillon::Ui().WarningBox(quillon::BoxOwner(this), kBusyRun, "Warning");
        return;
    }
    // Working starts here rather than waiting for the run record, so the lists are disabled at
    // once; OnRequestUsed clears it again even when nothing ran.
    m_bWorking = true;
    m_bWorkingSeen = true;
    UpdateData();
}

void CMainDialog::Stop()
{
    // Clears working at once and broadcasts the stop; from then on OnMsg answers 1 to the runner's
    // pump question.
    m_bWorking = false;
    m_bWorkingSeen = false;
    CMsgSend(MSG_STOP, 1);
    UpdateData();
}

void CMainDialog::EditSchedule(const CDBScheduleObj* schedule)
{
    if (!schedule)
        return;
    // Edits a copy, so the row in the list is unchanged unless the save succeeds and the lists are
    // refilled.
    CDBScheduleObj copy = *schedule;
    switch (m_doc.EditProperties(copy, this)) {
    case CScheduleDoc::kEditSaved:
        RefreshLists();
        break;
    case CScheduleDoc::kEditBusy:
        quillon::Ui().WarningBox(quillon::BoxOwner(this), kBusySave, "Warning");
        break;
    case CScheduleDoc::kEditNotSaved:
        quillon::Ui().ErrorBox(quillon::BoxOwner(this),
            std::string(kNotSaved) + "\n" + m_doc.GetEditError(), "Error");
        break;
    case CScheduleDoc::kEditCancelled:
        break;
    }
}

void CMainDialog::ShowAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CMainDialog::HideToTray()
{
    // Always minimises, and hides only when a tray exists; without one the window stays minimised
    // rather than gone.
    showMinimized();
    if (IsTrayAvailable())
        hide();
}

void CMainDialog::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Escape all hide the window instead of closing the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        HideToTray();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMainDialog::closeEvent(QCloseEvent* event)
{
    // After End the close is accepted; before it, closing only hides, so the program keeps
    // running.
    if (m_bEnded) {
        event->accept();
        return;
    }
    event->ignore();
    HideToTray();
}

void CMainDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Minimising with a tray present hides the window; the hide is queued so the state change
    // completes first, and is skipped if the window was restored in between.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        IsTrayAvailable() && isVisible())
        QMetaObject::invokeMethod(this, [this] {
            if (windowState() & Qt::WindowMinimized)
                hide();
        }, Qt::QueuedConnection);
}

void CMainDialog::contextMenuEvent(QContextMenuEvent* event)
{
    ContextMenuAt(event->globalPos());
}

void CMainDialog::ContextMenuAt(const QPoint& globalPos)
{
    // The pointer's position decides the menu: outside both lists it offers About and, when no
    // tray exists, Exit.
    const bool inSchedules = m_pSchedules->rect().contains(m_pSchedules->mapFromGlobal(globalPos));
    const bool inLaunches = m_pLaunches->rect().contains(m_pLaunches->mapFromGlobal(globalPos));
    QMenu menu(this);
    if (!inSchedules && !inLaunches) {
        // The window manager's menu cannot carry the About item; and without a tray the icon's
        // menu with Exit is nowhere.
        connect(menu.addAction("&About Korvath..."), &QAction::triggered, this,
            [this] { ShowAbout(); });
        if (!IsTrayAvailable())
            connect(menu.addAction("Exit"), &QAction::triggered, this, [this] { End(0); });
        menu.exec(globalPos);
        return;
    }
    // Inside a list, that list becomes the current one for Properties; Run Job Now is enabled only
    // over the schedule list with a selection, and Properties only when the list has a selected
    // row carrying data.
    m_nClickedList = inLaunches ? 1 : 0;
    QAction* run = menu.addAction("Run Job Now");
    // Each action's object name carries its command id.
    run->setObjectName(QString::number(ID_RUN_JOB_NOW));
    QAction* properties = menu.addAction("Properties");
    properties->setObjectName(QString::number(ID_PROPERTIES));
    run->setEnabled(inSchedules && SelectedSchedule());
    const QTreeWidget* list = inLaunches ? m_pLaunches : m_pSchedules;
    properties->setEnabled(!list->selectedItems().isEmpty() &&
                           quillon::GetItemDataPointer(list->selectedItems().front()));
    QAction* chosen = menu.exec(globalPos);
    // The chosen action goes through RunCommand to the handlers registered in the constructor.
    if (chosen == run)
        RunCommand(ID_RUN_JOB_NOW);
    else if (chosen == properties)
        RunCommand(ID_PROPERTIES);
}

namespace {

// Whether the dialog shows anything of the message: the start and end of a job, its OK and
// Excluded records, and the commands of its operation and file bars. A run sends a few for every
// file; the others need no copy and no hand-over.
bool IsShown(const CMsg& msg)
{
    // A status record is shown only for run, end, OK and excluded; a progress message only for the
    // transfer or file bar with show, hide, position or range. Example: a range command for the
    // file bar is shown, while the pump question is not.
    if (msg.GetId() == MSG_STATUS) {
        const auto* record = dynamic_cast<const CLogStatus*>(msg.GetPayload());
        if (!record)
            return false;
        const int code = record->GetStatusCode();
        return code == CLogStatus::kRunJob || code == CLogStatus::kEndJob || code == CLogStatus::kOk ||
               code == CLogStatus::kExcluded;
    }
    if (msg.GetId() != MSG_PROGRESS)
        return false;
    // The bar number travels in argument C and the command in the code.
    const int bar = msg.GetC().GetInt();
    const int command = msg.GetCode();
    return (bar == PROGRESS_BAR_TRANSFER || bar == PROGRESS_BAR_FILE) &&
           (command == PROGRESS_SHOW || command == PROGRESS_HIDE || command == PROGRESS_POSITION ||
               command == PROGRESS_RANGE);
}

} // namespace

void CMainDialog::OnMsg(CMsg* msg)
{
    // Touches dialog state only through the mutex-guarded queue, a queued call and the pump
    // answer.
    if (!msg)
        return;
    // The only answer the runner asks for: whether it may go on pumping.
    if (msg->GetId() == MSG_PROGRESS && msg->GetCode() == PROGRESS_PUMP)
        msg->SetResult(m_bWorkingSeen ? 0 : 1);
    if (!IsShown(*msg))
        return;
    auto copy = std::make_unique<CMsg>(*msg);
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Only a push onto an empty queue schedules OnEngineMsg; later pushes ride on that call
        // until ShowQueued empties the queue.
        first = m_queue.empty();
        m_queue.push_back(std::move(copy));
    }
    // One hand-over takes all that waits by then: a run is not woken to the dialog's thread for
    // every file, only when it has taken what came before.
    if (first)
        QMetaObject::invokeMethod(this, "OnEngineMsg", Qt::QueuedConnection);
}

void CMainDialog::OnEngineMsg()
{
    // A run reports thousands of files a second, and each showing repaints the window: the
    // messages are shown at most once an interval, all that came by then together.
    const auto now = std::chrono::steady_clock::now();
    // Too soon after the last showing: the single-shot timer is armed for the rest of the
    // interval, rounded up to a millisecond, and the batch waits for it.
    if (now < m_nextShow) {
        if (!m_showTimer.isActive())
            m_showTimer.start(std::chrono::ceil<std::chrono::milliseconds>(m_nextShow - now));
        return;
    }
    ShowQueued();
}

void CMainDialog::ShowQueued()
{
    m_showTimer.stop();
    // Swapping under the lock takes the whole batch at once, so OnMsg can keep queueing while it
    // is shown.
    std::deque<std::unique_ptr<CMsg>> messages;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        messages.swap(m_queue);
    }
    if (messages.empty())
        return;
    // The next showing is allowed one pacing interval from now; an empty swap does not move it.
    m_nextShow = std::chrono::steady_clock::now() + quillon::CDisplayPacer::kInterval;
    // In their order; the controls then show where the last of them left the dialog.
    for (const std::unique_ptr<CMsg>& msg : messages)
        ProcessMsg(*msg);
    m_pOperationDriver->Flush();
    m_pFileDriver->Flush();
    UpdateData();
}

void CMainDialog::ProcessMsg(CMsg& msg)
{
    if (msg.GetId() == MSG_STATUS) {
        if (const auto* record = dynamic_cast<const CLogStatus*>(msg.GetPayload())) {
            switch (record->GetStatusCode()) {
            case CLogStatus::kRunJob:
                m_bWorking = true;
                m_bWorkingSeen = true;
                break;
            case CLogStatus::kEndJob:
                m_bWorking = false;
                m_bWorkingSeen = false;
                m_strStatus = "Finished";
                // OnJobFinished is queued, so the refresh runs after this batch and the flush of
                // the bars.
                QMetaObject::invokeMethod(this, [this] { OnJobFinished(); }, Qt::QueuedConnection);
                break;
            case CLogStatus::kOk:
            case CLogStatus::kExcluded:
                // Record lines change the status only while working, so a record that arrives
                // after the end leaves "Finished" in place.
                if (m_bWorking) {
                    // A record that has a file shows the file's name; any other record shows its
                    // message text.
                    const std::string tail = record->GetHasFile() == 1
                        ? record->GetFile().GetFileName(true)
                        : record->GetMessageText();
                    // One line, whatever the file's name holds.
                    m_strStatus =
                        quillon::EscapeControls(record->GetStatusName() + ": " + record->GetDetail() + " " + tail);
                }
                break;
            default:
                break;
            }
        }
    }
    if (msg.GetId() != MSG_PROGRESS)
        return;
    const int bar = msg.GetC().GetInt();
    const int command = msg.GetCode();
    // Only the transfer bar's show and hide switch the tray animation; the file bar only drives
    // its own progress bar.
    if (bar == PROGRESS_BAR_TRANSFER) {
        if (command == PROGRESS_SHOW)
            m_bAnimate = true;
        else if (command == PROGRESS_HIDE)
            m_bAnimate = false;
        m_pOperationDriver->Keep(command, msg.GetA().GetInt(), msg.GetB().GetInt());
    } else if (bar == PROGRESS_BAR_FILE) {
        m_pFileDriver->Keep(command, msg.GetA().GetInt(), msg.GetB().GetInt());
    }
}

void CMainDialog::OnRequestUsed()
{
    // What the run said before comes first.
    ShowQueued();
    m_bWorking = false;
    m_bWorkingSeen = false;
    OnJobFinished();
}

void CMainDialog::OnJobFinished()
{
    if (m_bEnded)
        return;
    RefreshLists();
    UpdateData();
}

int CMainDialog::OnCopyData(int code, const std::string& data)
{
    // Accepts only kRemoteCode with non-empty data. At most 255 bytes are copied into a zeroed
    // buffer, so the comparison stops at the first zero byte or at the cut. Example: "exit" queues
    // End with kRemoteExitCode, while "exits" does not; every accepted request returns 1, whether
    // or not it was exit.
    if (code != kRemoteCode || data.empty())
        return 0;
    char buffer[256] = {};
    std::memcpy(buffer, data.data(), std::min<size_t>(data.size(), 255));
    if (std::strcmp(buffer, "exit") == 0)
        QMetaObject::invokeMethod(this, [this] { End(kRemoteExitCode); }, Qt::QueuedConnection);
    return 1;
}
