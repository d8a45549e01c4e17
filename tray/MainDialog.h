#pragma once
// Korvath's main window "Scheduled Tasks": the schedules and the launch history of the selected
// one, the details in the note window, "Run Job Now", schedule properties, Stop, and while a job
// runs two progress bars, a status line and an animated icon. It owns the schedule document and
// the executer. The runner's messages arrive on the executer thread; the dialog only queues a copy
// there of each it shows and handles them on its own thread, all that waited at once.

#include "model/bus/Listener.h"
#include "model/bus/LockDialog.h"
#include "scheduler/ScheduleDoc.h"
#include "scheduler/ScheduleExecuter.h"
#include "tray/NoteDlg.h"
#include "tray/SchedulePropertySheet.h"
#include "ui/commands/CommandTarget.h"
#include "ui/controls/ProgressBarDriver.h"

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CMsg;
class ITrayHost;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CMainDialog : public QDialog,
                    public CListener,
                    public CLockDialog,
                    public quillon::CCommandTarget {
    Q_OBJECT
public:
    // Controls.
    static constexpr int IDC_OPERATION_BAR = 1004;
    static constexpr int IDC_FILE_BAR = 1005;
    static constexpr int IDC_STATUS = 1006;
    static constexpr int IDC_SCHEDULES = 1007;
    static constexpr int IDC_LAUNCHES = 1011;
    static constexpr int IDC_STOP = 1013;
    static constexpr int IDC_CLOSE = 1014;
    static constexpr int IDC_DETAILS = 1015;
    // Commands.
    static constexpr int ID_ABOUT_KORVATH = 16;
    static constexpr int ID_APP_OPEN = 32771;
    static constexpr int ID_PROPERTIES = 32772;
    static constexpr int ID_RUN_JOB_NOW = 32774;
    // Icons.
    static constexpr int kIconProgram = 141;
    static constexpr int kIconWorkingA = 131;
    static constexpr int kIconWorkingB = 132;
    // The timer's period; the work runs every second tick.
    static constexpr int kTimerMs = 500;
    // What the remote "exit" ends the dialog with.
    static constexpr int kRemoteExitCode = 111;

    explicit CMainDialog(ITrayHost* host, QWidget* parent = nullptr);
    ~CMainDialog() override;

    // Tests shorten the executer's tick; before Initialize.
    void SetExecuterTick(std::chrono::milliseconds tick) { m_executerTick = tick; }
    // What the dialog did when it was made: columns, note window, layout, the bus, the executer
    // and the timer. Called once, before the dialog is shown.
    void Initialize();
    // Ends the dialog with the code: it leaves the bus, a running job is asked to stop, the
    // executer is stopped and waited for; then Ended is emitted. Later calls do nothing.
    void End(int code);
    bool IsEnded() const { return m_bEnded; }

    // The bus: on any thread, queues a copy of a message the dialog shows and hands the queue to
    // the dialog's thread, unless a hand-over still waits there.
    void OnMsg(CMsg* msg) override;

    void RefreshLists();
    void RunJobNow();
    void Stop();
    void ShowDetails(bool show);
    void SetStatusText(const std::string& text);
    void EditSchedule(const CDBScheduleObj* schedule);
    void ShowAbout();
    // Close, Return, Escape and minimise: to the notification area (minimised where there is none).
    void HideToTray();
    // The remote end: the answer to a data code with its bytes (at most 255 of them are read).
    int OnCopyData(int code, const std::string& data);

    // Working state and its parts, for the tray and for tests.
    bool IsWorking() const { return m_bWorking; }
    int GetCurrentIcon() const { return m_nCurrentIcon; }
    CScheduleDoc& GetDoc() { return m_doc; }
    CScheduleExecuter* GetExecuter() { return m_pExecuter.get(); }
    CNoteDlg& GetNote() { return m_note; }
    const std::string& GetStatusText() const { return m_strStatus; }
    // Which list was clicked last: 0 the schedules, 1 the launch history.
    int GetClickedList() const { return m_nClickedList; }
    void SetClickedList(int list) { m_nClickedList = list; }
    // Pushes the dialog's state to its controls (enabling, status text).
    void UpdateData();

signals:
    void Ended(int code);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    // Called from other threads by name: the call's data then stay inside Qt, whose hand-over
    // between threads a thread checker can see. OnEngineMsg shows what the queue holds now,
    // unless the last showing is less than an interval ago: then the show timer does, once the
    // interval is over.
    void OnEngineMsg();
    void OnRequestUsed();

private:
    void CreateControls();
    void Layout();
    void OnTimer();
    void UpdateTrayState();
    void RefreshOnVisibility();
    // Takes one message into the dialog's state and the bars' kept states; ShowQueued shows them.
    void ProcessMsg(CMsg& msg);
    // Takes every queued message in its order and shows where they left the dialog.
    void ShowQueued();
    void OnJobFinished();
    void SelectSchedule(const CDBScheduleObj* schedule);
    void SelectLaunchOrder(const CDBLaunchOrder* launchOrder);
    void LoadSchedules();
    void FillSchedules();
    void FillLaunches();
    void OnScheduleSelectionChanged();
    void OnLaunchSelectionChanged();
    bool HasSelectedRow() const;
    const CDBScheduleObj* SelectedSchedule() const;
    void ContextMenuAt(const QPoint& globalPos);
    bool IsTrayAvailable() const;

    ITrayHost* m_pHost;
    QPushButton* m_pStop = nullptr;
    QPushButton* m_pClose = nullptr;
    QPushButton* m_pDetails = nullptr;
    CNoteDlg m_note;
    CScheduleDoc m_doc;
    CSchedulePropertySheet m_sheet;
    std::optional<CDBScheduleObj> m_remembered;
    QTreeWidget* m_pSchedules = nullptr;
    QTreeWidget* m_pLaunches = nullptr;
    int m_nCurrentIcon = kIconProgram;

    std::mutex m_queueMutex;
    std::deque<std::unique_ptr<CMsg>> m_queue;
    // When the queue may next be shown, and the timer that shows it then.
    std::chrono::steady_clock::time_point m_nextShow;
    QTimer m_showTimer;

    QTimer m_timer;
    int m_nSkip = 0;
    bool m_bVisibleAtRefresh = false;
    bool m_bFirstRefreshDone = false;
    int m_nClickedList = 0;
    bool m_bWorking = false;
    // The working flag as the executer thread reads it (the progress question, command 8).
    std::atomic<bool> m_bWorkingSeen{false};
    bool m_bAnimate = false;
    bool m_bAnimatePrevious = false;
    QProgressBar* m_pOperationBar = nullptr;
    QProgressBar* m_pFileBar = nullptr;
    std::unique_ptr<quillon::CProgressBarDriver> m_pOperationDriver;
    std::unique_ptr<quillon::CProgressBarDriver> m_pFileDriver;
    QLabel* m_pStatus = nullptr;
    std::string m_strStatus;

    std::chrono::milliseconds m_executerTick{CScheduleExecuter::kTickMs};
    std::unique_ptr<CScheduleExecuter> m_pExecuter;
    bool m_bEnded = false;
};
