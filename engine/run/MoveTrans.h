#pragma once
// The runner of transfer operations. For each operation it builds a source for the from-point and
// one for the to-point, runs the step that the kinds of the two points choose, and brackets the
// whole with log records, LogStatus rows and progress messages. It runs the operations of a
// manual run, the transfer orders of an engine run, or uploads one file.
//
// Nothing here catches an exception of a data file: it leaves the step, the operation and the
// run, while every guard still ends on the way out (bars hidden, statistics lines, message 10,
// sources closed, the log indentation as it was). The caller of the run catches it.

#include "engine/job/ZemItem.h"
#include "engine/job/ZemItems.h"
#include "engine/run/Statistic.h"
#include "engine/run/Worker.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CDataFile;
class CFtpLoginInfo;
class CSource;
class IRunEngine;
struct TransferChoice;
enum class TransferEnd;
enum class TransferStep;

class CMoveTrans : public CStatistic, public CWorker {
public:
    ~CMoveTrans() override;

    // A LogStatus row with the current operation's two point URLs (empty without one).
    virtual void LogStatus(int status, const std::string& text);

    // Bar 1 shown; bar 1 hidden and the statistics line.
    void OnStart() override;
    void OnFinish() override;
    // The start and finish of a whole run (not of its operations); nothing here.
    virtual void OnRunStart();
    virtual void OnRunFinish();

    // A manual run of the operations given to the constructor. The run state starts from zero;
    // the caller reads the error count afterwards.
    void RunItems();
    // An engine run: the transfer orders of the bound engine, each finished as Processed or FAIL.
    // Nothing at all without a bound engine.
    void RunTransOrders();
    // Runs the current operation; TRUE when there was nothing to do. The run loops go by
    // CanContinueRun, not by this answer.
    bool RunItem();
    // Uploads one local file to the FTP site of the login record under the runner's guard; the
    // run state goes on from the last run. FALSE without a runner.
    static bool UploadFile(CMoveTrans* runner, const std::string& localPath, const CFtpLoginInfo& login);

    // The steps. Each sets the run's action, enumerates the from-end, opens the to-end, puts file
    // by file while the run may go on, closes both ends, and answers the last put's answer (TRUE
    // for no files), FALSE when an end could not be opened.
    bool CopyFiles(CSource* from, CSource* to);
    // Packs the from-end's files into the archive of the to-end (a CLocalZipSource), bracketed by
    // "Copy" records that end with the archive's size. FALSE also when the archive could not be
    // finished: it is then not there.
    bool CompressFiles(CSource* from, CSource* to);
    // The same packing with log lines for each file's copy and no records of its own.
    bool AddFilesToZip(CSource* from, CSource* to);
    // The put of every file between a local end and an FTP site, or between two FTP sites, with
    // no records of its own.
    bool FtpTransfer(CSource* from, CSource* to);

    const CZemItems& GetItems() const { return m_items; }
    CZemItem* GetCurrentItem() const { return m_pCurrentItem; }

protected:
    // A manual run of copies of the operations.
    explicit CMoveTrans(const CZemItems& items);
    // An engine run (the engine becomes the run's bound engine), or an upload (no engine).
    explicit CMoveTrans(IRunEngine* engine);

    // The put operation of a step, called on the to-end for each file of the from-end.
    using PutOperation = std::function<bool(CSource& to, CDataFile* file)>;
    // The part every step shares, from enumerating to closing both ends: the last put's answer
    // (TRUE for no files), or nothing when an end is missing or could not be opened (the ends are
    // then left open for their owners to close).
    std::optional<bool> PutEveryFile(CSource* from, CSource* to, const PutOperation& put);
    // PutEveryFile into an archive (the to-end's archive puts), with or without log lines per
    // file; TRUE only when the archive was finished and put in place.
    std::optional<bool> PackEveryFile(CSource* from, CSource* to, bool withLogLines);

    // The runner knows the kinds of ends only through these, which the runner every run is made
    // on supplies: the source for one end of an operation, and the deletion of a local file the
    // job is done with (FALSE with the system's reason).
    virtual std::unique_ptr<CSource> MakeTransferEnd(TransferEnd end, const CZemItem& item) const = 0;
    virtual bool DeleteLocalPointFile(const std::string& location, std::string& reason) const = 0;

private:
    // Builds the ends of a chosen step and runs it between its Begin and End records.
    bool RunTransfer(const CZemItem& item, const TransferChoice& choice);
    bool RunStep(TransferStep step, CSource* from, CSource* to);
    // Deletes the from-point's file.
    bool DeleteStep(const CZemItem& item);
    // The opening and closing records and rows of a run.
    void BeginJob();
    void EndJob();

    CZemItems m_items;
    CZemItem* m_pCurrentItem = nullptr; // not owned
    CZemItem m_embeddedItem;
};
