/*
 * Runs transfer operations one at a time. RunItems walks the copied operations, and RunTransOrders
 * turns each transfer order of the bound engine into the embedded operation; both call RunItem,
 * which either deletes the from-point's file or picks a step from the two point kinds and the
 * compress bit and runs it through RunTransfer. Each step sets the run's action and hands a put
 * operation to PutEveryFile, which enumerates the from-end, opens the to-end, puts every file and
 * closes both ends. Log depth goes one level deeper between every Begin and End record, and
 * CLogDepthKeeper puts it back when an exception leaves. The current-item pointer is the state
 * that LogStatus reads.
 */
#include "engine/run/MoveTrans.h"

#include "database/tables/DBTransOrderObj.h"
#include "database/tables/DBTransOrderObjSet.h"
#include "engine/run/AutoRunner.h"
#include "engine/run/RunEngine.h"
#include "engine/run/RunState.h"
#include "engine/run/Source.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferKinds.h"
#include "engine/run/TransferReporting.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "model/bus/ProgressMessages.h"
#include "model/core/TextUtils.h"
#include "model/log/LogDepth.h"
#include "model/log/LogFile.h"
#include "model/log/LogStatus.h"

#include <exception>

namespace {

constexpr const char* kDeleteText = "Delete intermediate file:";

// The indentation of log lines as it was, when an exception leaves the run before its end
// records: later runs of the process would otherwise log one level deeper for each.
class CLogDepthKeeper {
public:
    CLogDepthKeeper() : m_depth(GetLogDepth()), m_exceptions(std::uncaught_exceptions()) {}
    ~CLogDepthKeeper()
    {
        // Compared with the count at construction, not tested for nonzero, so a keeper made while
        // another exception is already unwinding restores only when a new one leaves its scope; on
        // a normal return the depth stays as the run's own records left it.
        if (std::uncaught_exceptions() > m_exceptions)
            SetLogDepth(m_depth);
    }
    CLogDepthKeeper(const CLogDepthKeeper&) = delete;
    CLogDepthKeeper& operator=(const CLogDepthKeeper&) = delete;

private:
    int m_depth;
    int m_exceptions;
};

// A whole run under the guard of every run: its start and finish are the runner's whole-run ones.
struct CWholeRun {
    CMoveTrans* runner;
    void OnStart() { runner->OnRunStart(); }
    void OnFinish() { runner->OnRunFinish(); }
};

// The put of the copy and FTP steps: the to-end's own.
bool PutPlainly(CSource& to, CDataFile* file)
{
    // Has the PutOperation signature, so the copy and FTP steps pass it where the archive steps
    // pass their lambda.
    return to.PutFile(file);
}

int AsProgress(size_t count)
{
    // Progress ranges and positions are ints; the count is narrowed to that type.
    return static_cast<int>(count);
}

} // namespace

// No engine for a manual run; m_items takes the operations by CopyFrom.
CMoveTrans::CMoveTrans(const CZemItems& items) : CStatistic(nullptr)
{
    m_items.CopyFrom(items);
}

CMoveTrans::CMoveTrans(IRunEngine* engine) : CStatistic(engine) {}

CMoveTrans::~CMoveTrans() = default;

void CMoveTrans::LogStatus(int status, const std::string& text)
{
    // The run loops set the current item and clear it before and after each run, so a row logged
    // outside a run carries two empty URLs.
    const std::string from = m_pCurrentItem ? m_pCurrentItem->GetFromPoint().GetUrl() : std::string();
    const std::string to = m_pCurrentItem ? m_pCurrentItem->GetToPoint().GetUrl() : std::string();
    LogTransferStatus(status, from, to, text);
}

void CMoveTrans::OnStart()
{
    ShowTransferProgress();
}

void CMoveTrans::OnFinish()
{
    HideTransferProgress();
    WriteRunStatistics();
}

// Empty here; CWholeRun forwards its start and finish to these, so a subclass can act once per
// whole run.
void CMoveTrans::OnRunStart() {}

void CMoveTrans::OnRunFinish() {}

void CMoveTrans::BeginJob()
{
    ReportStatus(CLogStatus::kRunJob, "Sys", "Transfer", "");
    SetLogDepth(GetLogDepth() + 1);
    CLogFile::Flush();
    LogTransferStatus(kRowBeginJob, "Transfer", "", "");
}

void CMoveTrans::EndJob()
{
    // The depth goes back before the End record, so the End is logged at the Begin record's level.
    SetLogDepth(GetLogDepth() - 1);
    ReportStatus(CLogStatus::kEndJob, "Sys", "Transfer", "");
    CLogFile::Flush();
    LogTransferStatus(kRowEndJob, "Transfer", "", "");
}

void CMoveTrans::RunItems()
{
    m_pCurrentItem = nullptr;
    RunState::ResetForRun();
    // Declared before the guard and so destroyed after it: the depth is put back only after the
    // whole-run finish has run, and whole outlives the guard that holds its address.
    CLogDepthKeeper depth;
    CWholeRun whole{this};
    CAutoRunner<CWholeRun> guard(&whole);
    // The range counts every entry, also null ones, which are skipped below without advancing the
    // position.
    CMsgProgress{0, PROGRESS_BAR_RUN, PROGRESS_RANGE, AsProgress(m_items.GetCount())};
    BeginJob();
    int done = 0;
    for (CZemItem* item : m_items) {
        if (!item)
            continue;
        m_pCurrentItem = item;
        CMsgProgress{item->GetTitle()};
        RunItem();
        // Set after the item ran, so the bar counts finished items: after the 3rd of 5 it stands
        // at 3.
        SetRunProgress(++done, item->GetDescription());
        // The break comes after the position is set, and EndJob still runs after it.
        if (!CanContinueRunOrSayWhy())
            break;
    }
    m_pCurrentItem = nullptr;
    EndJob();
}

void CMoveTrans::RunTransOrders()
{
    IRunEngine* engine = RunState::BoundEngine;
    // Without an engine the run state is not reset and no records are written.
    if (!engine)
        return;
    m_pCurrentItem = nullptr;
    RunState::ResetForRun();
    // A run that begins as the program ends is stopped at once: the stop sent for the end may
    // have come just before the reset above cleared it.
    if (engine->IsEnding())
        RunState::StopRequested.store(true);
    CLogDepthKeeper depth;
    CWholeRun whole{this};
    CAutoRunner<CWholeRun> guard(&whole);
    const CDBTransOrderObjSet& orders = engine->GetTransOrderSet();
    CMsgProgress{0, PROGRESS_BAR_RUN, PROGRESS_RANGE, AsProgress(orders.GetCount())};
    // The Begin Job row belongs to the run's first transfer order, which is shown and deleted with
    // its launch; the one current before the run may be none or another launch's.
    const CDBTransOrderObj* first = nullptr;
    // Rows that are not transfer orders are passed over, so the first order may be any row of the
    // set.
    for (const CDBObj* row : orders) {
        if ((first = dynamic_cast<const CDBTransOrderObj*>(row)))
            break;
    }
    if (first)
        engine->SetCurTransOrder(first);
    BeginJob();
    int done = 0;
    for (const CDBObj* row : orders) {
        const auto* order = dynamic_cast<const CDBTransOrderObj*>(row);
        if (!order)
            continue;
        // The first order was made current before BeginJob; it is not set a second time.
        if (order != first)
            engine->SetCurTransOrder(order);
        // Each order starts from an empty embedded item before the engine fills it.
        m_embeddedItem.Reset();
        engine->TransOrderToItem(*order, m_embeddedItem);
        m_pCurrentItem = &m_embeddedItem;
        CMsgProgress{m_embeddedItem.GetTitle()};
        const int errorsBefore = RunState::ErrorCount;
        RunItem();
        SetRunProgress(++done, m_embeddedItem.GetDescription());
        const bool goOn = CanContinueRunOrSayWhy();
        // A file that failed fails its transfer order, even when the run may go on past it.
        const bool clean = goOn && RunState::ErrorCount == errorsBefore;
        // With the database closed the order gets no status.
        if (engine->IsDatabaseOpen())
            engine->FinishTransOrder(clean ? CDBTransOrderObj::StatusProcessed : CDBTransOrderObj::StatusFail);
        // The break comes after the order was finished, so the order that stopped the run is
        // recorded as FAIL.
        if (!goOn)
            break;
    }
    m_pCurrentItem = nullptr;
    EndJob();
}

bool CMoveTrans::RunItem()
{
    if (!m_pCurrentItem)
        return true;
    // The operation is taken whole now: a step must not see it change under it.
    const CZemItem item(*m_pCurrentItem);
    // A guard per operation, inside the run's own whole-run guard in RunItems or RunTransOrders.
    CAutoRunner<CMoveTrans> guard(this);
    // The delete bit wins over any transfer step; the compress bit matters only to the choice of
    // step.
    if (item.GetTransform().HasBits(CTansform::kDeleteSource))
        return DeleteStep(item);
    const TransferChoice choice = ChooseTransfer(item.GetFromPoint().GetType(), item.GetToPoint().GetType(),
        item.GetTransform().HasBits(CTansform::kCompress));
    return RunTransfer(item, choice);
}

bool CMoveTrans::UploadFile(CMoveTrans* runner, const std::string& localPath, const CFtpLoginInfo& login)
{
    if (!runner)
        return false;
    CTansform transform;
    transform.SetBits(CTansform::kSimpleCopy);
    // The item's ends are built from a plain copy whatever the defaults of CTansform.
    transform.ClearBits(CTansform::kCompress | CTansform::kSync | CTansform::kDeleteSource);
    CTansPoint from;
    from.SetType(CTansPoint::kFile);
    from.SetPath(localPath);
    CTansPoint to;
    to.SetType(CTansPoint::kFtpSite);
    to.GetLogin().Copy(login);
    const CZemItem item(from, transform, to);

    // No ResetForRun here: error counts and the stop go on from the last run.
    CLogDepthKeeper depth;
    CAutoRunner<CMoveTrans> guard(runner);
    return runner->RunTransfer(item, ChooseTransfer(CTansPoint::kFile, CTansPoint::kFtpSite, false));
}

bool CMoveTrans::RunTransfer(const CZemItem& item, const TransferChoice& choice)
{
    // No step and no end give TRUE with no records at all.
    if (choice.step == TransferStep::kNone)
        return true;
    const std::unique_ptr<CSource> from = MakeTransferEnd(choice.from, item);
    const std::unique_ptr<CSource> to = MakeTransferEnd(choice.to, item);
    if (!from || !to)
        return true;

    const std::string text = choice.text;
    const CFtpPath* file = nullptr;
    std::string subject;
    // A file subject is the path of the from-end's source root or of the to-end's archive; a host
    // subject is the login's host address.
    switch (choice.subject) {
    case StepSubject::kNothing:
        break;
    case StepSubject::kSourceRootFile:
        file = &from->GetSourceRoot();
        break;
    case StepSubject::kArchiveFile:
        file = &to->GetDestinationRoot();
        break;
    case StepSubject::kFromHost:
        subject = item.GetFromLogin().GetHostAddress();
        break;
    case StepSubject::kToHost:
        subject = item.GetToLogin().GetHostAddress();
        break;
    }
    if (file) {
        subject = file->GetPath();
        // A file subject goes through ReportFileStatus with the path itself; the others through a
        // plain record.
        ReportFileStatus(CLogStatus::kBegin, text, *file);
    } else {
        ReportStatus(CLogStatus::kBegin, "Sys", text, subject);
    }
    // Raised before the Begin row and lowered before the End record, so the step's records sit one
    // level inside this pair.
    SetLogDepth(GetLogDepth() + 1);
    // The action is set inside the step: this row carries the one of the step before.
    LogTransferStatus(kRowBeginTrans, text, subject, "");

    const bool answer = RunStep(choice.step, from.get(), to.get());

    SetLogDepth(GetLogDepth() - 1);
    ReportStatus(CLogStatus::kEnd, "Sys", text, subject);
    CLogFile::Flush();
    LogTransferStatus(kRowEndTrans, text, subject, "");
    return answer;
}

bool CMoveTrans::RunStep(TransferStep step, CSource* from, CSource* to)
{
    switch (step) {
    case TransferStep::kCopyFiles:
        return CopyFiles(from, to);
    case TransferStep::kCompressFiles:
        return CompressFiles(from, to);
    case TransferStep::kAddFilesToZip:
        return AddFilesToZip(from, to);
    case TransferStep::kFtpTransfer:
        return FtpTransfer(from, to);
    case TransferStep::kNone:
        return true;
    }
    // For a value outside the enumeration: nothing is run.
    return true;
}

bool CMoveTrans::CopyFiles(CSource* from, CSource* to)
{
    RunState::CurrentAction = kActionCopy;
    if (from)
        ReportStatus(CLogStatus::kSource, "Sys", "", from->GetSourceRoot().GetPath());
    if (to)
        ReportStatus(CLogStatus::kDestination, "Sys", "", to->GetDestinationRoot().GetPath());
    // No answer (an end missing or not opened) counts as FALSE.
    return PutEveryFile(from, to, PutPlainly)
        .value_or(false);
}

namespace {

constexpr const char* kCompressText = "Copy";

} // namespace

std::optional<bool> CMoveTrans::PackEveryFile(CSource* from, CSource* to, bool withLogLines)
{
    // withLogLines is captured by value; the lambda outlives nothing but PutEveryFile.
    const std::optional<bool> result = PutEveryFile(from, to, [withLogLines](CSource& archive, CDataFile* file) {
        const bool put = archive.PutFileIntoArchive(file, withLogLines);
        // An archive whose step stops the run before every file is in is given up: it lacks
        // files, and no later step would copy or delete it.
        if (!CanContinueRun())
            archive.AbandonArchive();
        return put;
    });
    if (!result)
        return result;
    // Example: every put answered TRUE but the archive was not written gives FALSE.
    return *result && to->IsArchiveWritten();
}

bool CMoveTrans::CompressFiles(CSource* from, CSource* to)
{
    RunState::CurrentAction = kActionToZip;
    // Kept so that a failed opening can go straight back to it, with no Done record.
    const int depth = GetLogDepth();
    ReportStatus(CLogStatus::kStart, "Sys", kCompressText, "");
    SetLogDepth(depth + 1);
    LogTransferStatus(kRowStartOp, kCompressText, "", "");
    if (from)
        ReportStatus(CLogStatus::kSource, "Sys", "", from->GetSourceRoot().GetPath());
    if (to)
        ReportStatus(CLogStatus::kDestination, "Sys", "", to->GetDestinationRoot().GetPath());

    const std::optional<bool> result = PackEveryFile(from, to, false);
    if (!result) {
        SetLogDepth(depth);
        return false;
    }
    CFilePath archive(to->GetDestinationRoot());
    archive.Exists();
    const std::string text = archive.GetFileName(true) + ", Size = "
        + FormatThousands64(archive.GetFileInfo().GetSize()) + " Bytes";
    // Reached whenever both ends opened, also when the archive was not finished; the Done record
    // is written and the answer carries the failure.
    SetLogDepth(GetLogDepth() - 1);
    ReportStatus(CLogStatus::kDone, "Sys", kCompressText, text);
    LogTransferStatus(kRowEndOp, kCompressText, text, "");
    return *result;
}

bool CMoveTrans::AddFilesToZip(CSource* from, CSource* to)
{
    RunState::CurrentAction = kActionToZip;
    // Log lines per file; no Begin or Done records of its own.
    return PackEveryFile(from, to, true).value_or(false);
}

bool CMoveTrans::FtpTransfer(CSource* from, CSource* to)
{
    RunState::CurrentAction = kActionFtpTransfer;
    return PutEveryFile(from, to, PutPlainly).value_or(false);
}

std::optional<bool> CMoveTrans::PutEveryFile(CSource* from, CSource* to, const PutOperation& put)
{
    if (!from || !to)
        return std::nullopt;
    // When the to-end cannot be opened, the from-end is left enumerated and open.
    if (!from->Enumerate() || !to->OpenDestination())
        return std::nullopt;
    CMsgProgress{0, PROGRESS_BAR_TRANSFER, PROGRESS_RANGE, AsProgress(from->GetFileCount())};
    // The to-end is told of the from-end before the first put.
    to->StartPutAhead(*from);
    bool result = true;
    int done = 0;
    from->ForEachFile([&](CDataFile* file) {
        // Each put overwrites the answer: puts answering FALSE then TRUE give TRUE; a failed file
        // shows in the run's error count, not here.
        result = put(*to, file);
        SetTransferProgress(++done, "");
        // The callback answers whether the run may go on after this file.
        return CanContinueRunOrSayWhy();
    });
    // The to-end is closed before the from-end.
    to->Close();
    from->Close();
    return result;
}

bool CMoveTrans::DeleteStep(const CZemItem& item)
{
    RunState::CurrentAction = kActionDelete;
    const CTansPoint& point = item.GetFromPoint();
    // The path is taken from the from-point's location whatever its kind.
    const CFilePath path(point.GetLocation());
    const std::string location = path.GetPath();
    const std::string quoted = "'" + location + "'";
    ReportStatus(CLogStatus::kBegin, "Sys", kDeleteText, quoted);
    SetLogDepth(GetLogDepth() + 1);
    LogTransferStatus(kRowBeginTrans, kDeleteText, quoted, "");

    // Only a local file is deleted: an FTP point's text is a remote path, which names something
    // else entirely on this machine.
    const int kind = point.GetType();
    const bool local = kind == CTansPoint::kFolder || kind == CTansPoint::kFile || kind == CTansPoint::kNetwork;
    std::string reason = "Not a local file";
    // For a point that is not local the delete is never tried and the reason stays "Not a local
    // file": an FTP point logs "Cannot delete file: <path> (Not a local file)".
    const bool deleted = local && DeleteLocalPointFile(location, reason);
    if (deleted)
        CountProcessed(location);
    else
        ReportErrorWithPaths("Cannot delete file: " + location + " (" + reason + ")", kErrCopyFile, location, "");

    SetLogDepth(GetLogDepth() - 1);
    ReportStatus(CLogStatus::kEnd, "Sys", kDeleteText, quoted);
    CLogFile::Flush();
    LogTransferStatus(kRowEndTrans, kDeleteText, quoted, "");
    return deleted;
}
