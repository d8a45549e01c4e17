#pragma once
// The log rows of a run, written in groups. At the default sync of the database file every
// transaction costs several syncs of the disk; a row per transaction made the log rows the most
// of a scheduled run's time. While a run goes on its rows wait here and reach the file together,
// one transaction per group, in the order they were written; outside a run each row is written at
// once. A group is written when it is large or its first row has waited long enough, and whenever
// the engine is about to read or finish what the rows belong to.
//
// A run's thread only gathers its rows: a writer thread of the run writes each group that is full
// or due, on a connection of its own, while the run goes on with its next files (the statements
// and the syncs of a group cost as much again as the files its rows describe). So the wait holds
// however long the run takes over one file: a row reaches the file at most kGroupWait (and a
// commit) after it was written. At most kMaxHandedGroups groups wait for the writer; a run that
// gets ahead of it waits for it, so the rows' memory stays bounded. No lock of the file is held
// while rows wait, so the other program reads and writes the file as before; it sees a run's
// newest rows a little later. A program that ends without writing its rows (a crash) loses those
// rows only: each group lands whole or not at all.
//
// The rows are guarded by one lock; the writer writes outside it, the groups handed to it by then
// in one transaction, in the order the rows came, and the run's thread writes rows itself only
// once the writer holds none.
// The writer never loses a row: a group it cannot land waits on, for its next try a wait later or
// for the run's thread, which writes it (or records its loss) as before.

#include "database/tables/DBLogStatus.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSQLiteDatabase;
class CDBLogStatusSet;

namespace quillon {

class CLogRowBatch {
public:
    explicit CLogRowBatch(CSQLiteDatabase* database);
    ~CLogRowBatch();
    CLogRowBatch(const CLogRowBatch&) = delete;
    CLogRowBatch& operator=(const CLogRowBatch&) = delete;

    // From now on rows wait for their group, and the writer writes the groups that are full or
    // due; the record of lost rows starts empty. Only the thread that started the batch writes to
    // it.
    void Start();
    // Stops the writer, writes what waits and writes every later row at once again; the writer's
    // thread ends meanwhile and is waited for last. Not while the caller holds the lock (Hold).
    bool Finish(std::string& error);
    // Stops the writer and waits for it to end, once the group it writes has landed: from now on
    // only the caller writes the rows. Not while the caller holds the lock (Hold).
    void StopWriter();
    // As StopWriter, but waits only until the writer holds no group: it takes none from now on and
    // its thread ends on its own, for StopWriter or Finish to wait for. Not while the caller holds
    // the lock (Hold).
    void HaltWriter();
    // Waits until the writer holds no group and keeps it from taking one while the caller holds
    // the lock: taken before a transaction of the caller's connection in which the rows are
    // flushed, so the rows land in their order and the writer never waits for that transaction's
    // lock of the file while the transaction waits for the rows. Not while the caller holds it.
    std::unique_lock<std::recursive_mutex> Hold();
    bool IsStarted() const { return m_bStarted; }

    // Writes the row, at once or with its group. FALSE with the reason when a row could not be
    // written: this one, or one of the groups its arrival wrote.
    bool Write(const CDBLogStatus& row, std::string& error);
    // Writes every waiting row as one transaction, once the writer holds no group. A row that is
    // refused is left out and the others go on; a transaction that cannot begin or commit loses
    // them all. TRUE when every row landed (or none waited).
    bool Flush(std::string& error);

    // The reason the first rows lost since Start (or since the last Take) were lost; empty when
    // none were. Taking it clears it.
    std::string TakeLoss();
    // Rows written by Flush inside the caller's transaction were lost when that did not commit.
    void NoteLoss(const std::string& reason);
    // Whether any row was lost since Start.
    bool LostAny() const;

    // The rows not yet written: those of the groups handed to the writer and those gathering.
    size_t GetWaitingCount() const;

    // A group is written once its first row has waited kGroupWait, or sooner once it holds
    // kMaxGroupRows rows. A transaction costs the same few syncs of the disk whatever it holds (about
    // 20 ms on a busy shared disk), so the rows of a fast run are grouped by time: a few commits a
    // second. The size bounds the memory the rows take and what a crash can lose.
    static constexpr size_t kMaxGroupRows = 2048;
    static constexpr std::chrono::milliseconds kGroupWait{500};
    // Full groups the writer may have still to write before the run waits for it.
    static constexpr size_t kMaxHandedGroups = 2;

private:
    using Group = std::vector<CDBLogStatus>;
    using Lock = std::unique_lock<std::recursive_mutex>;

    bool Lost(const std::string& reason, std::string& error);
    // Under the lock, with the writer holding no group: writes the handed and the gathering rows
    // as one transaction on the run's connection.
    bool FlushHeld(std::string& error);
    // Under the lock: waits until the writer holds no group.
    void WaitForWriter(Lock& lock);
    // Under the lock: whether the writer thread takes groups now.
    bool WriterTakes() const;
    // Under the lock: the gathering group goes to the writer.
    void HandOver();
    // Under the lock, on the run's thread, before a group's first row: room for the whole group,
    // since rows are copied whole when a vector grows. A written group's room is used again.
    void MakeRoom();
    // The writer thread: writes the handed groups, and the gathering one once it is due.
    void KeepWriting(std::string path);

    CSQLiteDatabase* m_pDatabase;
    mutable std::recursive_mutex m_lock;
    // The writer waits on it for rows; the run's thread for the writer.
    std::condition_variable_any m_wake;
    std::condition_variable_any m_written;
    std::thread m_writer;
    bool m_bStopWriter = false;
    // The writer holds a group, outside the lock.
    bool m_bWriting = false;
    // The writer's last group did not land; it tries again at m_retryAt.
    bool m_bWriterFailing = false;
    std::chrono::steady_clock::time_point m_retryAt;
    bool m_bStarted = false;
    // Full or due groups handed to the writer, oldest first, then the group gathering.
    std::deque<Group> m_handed;
    Group m_waiting;
    std::chrono::steady_clock::time_point m_firstWaitingSince;
    // Groups written, their room kept for the next ones; emptied by the run's thread, which made
    // their rows.
    std::vector<Group> m_spare;
    // The run's inserts on its connection, compiled once for the run.
    std::unique_ptr<CDBLogStatusSet> m_runRows;
    std::string m_strLoss;
    bool m_bLostAny = false;
};

} // namespace quillon
