#pragma once
// The log rows of a run, written in groups. At the default sync of the database file every
// transaction costs several syncs of the disk; a row per transaction made the log rows the most
// of a scheduled run's time. While a run goes on its rows wait here and reach the file together,
// one transaction per group, in the order they were written; outside a run each row is written at
// once. A group is written when it is large or its first row has waited long enough, and whenever
// the engine is about to read or finish what the rows belong to. The wait holds however long the
// run takes over one file: a timer thread of the run writes a group that is due on a connection of
// its own, so a row reaches the file at most kGroupWait (and a commit) after it was written. No lock
// of the file is held while rows wait, so the other program reads and writes the file as before; it
// sees a run's newest rows a little later. A program that ends without writing its group (a crash)
// loses those rows only: each group lands whole or not at all.
//
// The rows and the writing of a group are guarded by one lock: the run's thread and the timer write
// one group at a time, in the order the rows came. The timer never loses a row: a group it cannot
// land waits on for the run's thread, which writes it (or records its loss) as before.

#include "database/tables/DBLogStatus.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSQLiteDatabase;

namespace quillon {

class CLogRowBatch {
public:
    explicit CLogRowBatch(CSQLiteDatabase* database);
    ~CLogRowBatch();
    CLogRowBatch(const CLogRowBatch&) = delete;
    CLogRowBatch& operator=(const CLogRowBatch&) = delete;

    // From now on rows wait for their group, and the timer writes a group that is due; the record
    // of lost rows starts empty. Only the thread that started the batch writes to it.
    void Start();
    // Stops the timer, writes what waits and writes every later row at once again. Not while the
    // caller holds the lock (Hold).
    bool Finish(std::string& error);
    // Stops the timer and waits for it to end: from now on only the caller writes the rows. Not
    // while the caller holds the lock (Hold), which the timer may be waiting for.
    void StopTimer();
    // Keeps the timer from writing while the caller holds the lock: taken before a transaction of
    // the caller's connection in which the rows are flushed, so the timer never waits for that
    // transaction's lock of the file while the transaction waits for the rows.
    std::unique_lock<std::recursive_mutex> Hold() { return std::unique_lock<std::recursive_mutex>(m_lock); }
    bool IsStarted() const { return m_bStarted; }

    // Writes the row, at once or with its group. FALSE with the reason when a row could not be
    // written: this one, or one of the group its arrival wrote.
    bool Write(const CDBLogStatus& row, std::string& error);
    // Writes the waiting rows as one transaction. A row that is refused is left out and the others
    // go on; a transaction that cannot begin or commit loses the whole group. TRUE when every row
    // landed (or none waited).
    bool Flush(std::string& error);

    // The reason the first rows lost since Start (or since the last Take) were lost; empty when
    // none were. Taking it clears it.
    std::string TakeLoss();
    // Rows written by Flush inside the caller's transaction were lost when that did not commit.
    void NoteLoss(const std::string& reason);
    // Whether any row was lost since Start.
    bool LostAny() const;

    size_t GetWaitingCount() const;

    // A group is written once its first row has waited kGroupWait, or sooner once it holds
    // kMaxGroupRows rows. A transaction costs the same few syncs of the disk whatever it holds (about
    // 20 ms on a busy shared disk), so the rows of a fast run are grouped by time: a few commits a
    // second. The size bounds the memory the rows take and what a crash can lose.
    static constexpr size_t kMaxGroupRows = 2048;
    static constexpr std::chrono::milliseconds kGroupWait{500};

private:
    bool Lost(const std::string& reason, std::string& error);
    // Inserts the group inside the connection's open transaction; the first refusal in refused.
    static void InsertGroup(CSQLiteDatabase* database, const std::vector<CDBLogStatus>& group,
        std::string& refused);
    // The timer thread: writes each group once its first row has waited kGroupWait.
    void KeepTime(std::string path);
    // The timer's write of a due group on its own connection, under the lock. A group that does
    // not land stays waiting.
    void WriteDue(CSQLiteDatabase& own);

    CSQLiteDatabase* m_pDatabase;
    mutable std::recursive_mutex m_lock;
    std::condition_variable_any m_wake;
    std::thread m_timer;
    bool m_bStopTimer = false;
    bool m_bStarted = false;
    std::vector<CDBLogStatus> m_waiting;
    std::chrono::steady_clock::time_point m_firstWaitingSince;
    std::string m_strLoss;
    bool m_bLostAny = false;
};

} // namespace quillon
