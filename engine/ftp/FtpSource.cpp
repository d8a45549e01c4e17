#include "engine/ftp/FtpSource.h"

#include "engine/ftp/FtpNode.h"
#include "engine/ftp/FtpPaths.h"
#include "engine/run/TargetPaths.h"
#include "engine/run/RunEngine.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/log/LogDepth.h"
#include "model/log/LogStatus.h"
#include "model/tree/MFCObjNode.h"
#include "platform/text/StrUtil.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr const char* kGatheringText = "Gathering Ftp info";
// The has-file flag of records that carry a text.
constexpr int kTextRecord = 2;

std::mutex g_pauseLock;
FtpLoginPause g_pause;

void PauseBetweenLogins(int milliseconds)
{
    FtpLoginPause pause;
    {
        std::lock_guard<std::mutex> lock(g_pauseLock);
        pause = g_pause;
    }
    if (pause)
        pause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

void SetFtpLoginPauseForTesting(FtpLoginPause pause)
{
    std::lock_guard<std::mutex> lock(g_pauseLock);
    g_pause = std::move(pause);
}

CFtpSource::CFtpSource(const CZemItem& item) : CSource(item) {}

CFtpSource::~CFtpSource()
{
    // The remote files borrow the clients' connections: they go before the clients do.
    CFtpSource::Close();
}

bool CFtpSource::ConnectClient(CFtpClient& client, const CFtpLoginInfo& stored)
{
    CFtpLoginInfo login(stored);
    login.SetAttempt(1);
    login.SetRetryDelay(kLoginPauseMs);
    login.SetRetries(kLoginAttempts);
    for (;;) {
        if (login.Connect(client))
            return true;
        PauseBetweenLogins(login.GetRetryDelay());
        if (login.GetAttempt() >= login.GetRetries())
            break;
        login.SetAttempt(login.GetAttempt() + 1);
    }
    ReportError(kErrFtp, client.GetErrorText());
    client.Logoff();
    return false;
}

bool CFtpSource::Enumerate()
{
    const CFtpLoginInfo login = GetFromLogin();
    if (!ConnectClient(m_fromClient, login))
        return false;
    m_fromSide.Forget();

    std::unique_ptr<CFtpNode> owned = CFtpNode::CreateSiteRoot(login);
    CFtpNode* root = owned.release();
    SetFileTree(root);
    const std::string host = login.GetHostAddress();
    const int depth = GetLogDepth();
    ReportStatus(CLogStatus::kStart, "Sys", kGatheringText, host, kTextRecord);
    SetLogDepth(depth + 1);
    LogTransferStatus(kRowStartOp, kGatheringText, host, "");

    // A folder the server will not list is an error of the run, which goes on with the rest of
    // the site as long as it may; only a tree that cannot be walked at all fails the operation.
    std::string failure;
    bool givenUp = false;
    const std::string rootFolder = quillon::ResolveFtpPath("/", root->GetRemotePath());
    const auto unlisted = [this, &givenUp, &rootFolder](const std::string& folder, const std::string& reason) {
        ReportErrorWithPaths("Cannot list folder: " + reason, kErrReadAccess, folder, m_destinationRoot.GetPath());
        // Without its own folder the operation has nothing to do; the run may still go on.
        givenUp = folder == rootFolder || !CanContinueRun();
        return !givenUp;
    };
    if (!root->ListTree(m_fromClient.GetConnection(), &m_item.GetTransform().GetFilter(), &failure, unlisted)) {
        SetLogDepth(depth);
        if (!givenUp) {
            m_fromClient.SetErrorText(failure);
            ReportError(kErrFtp, m_fromClient.GetErrorText());
        }
        return false;
    }
    const std::string found = quillon::StrFormat(", Found %d elements", root->CountNodes());
    SetLogDepth(depth);
    ReportStatus(CLogStatus::kDone, "Sys", kGatheringText, found, kTextRecord);
    LogTransferStatus(kRowEndOp, kGatheringText, found, "");

    quillon::CFtpTransport* connection = m_fromClient.GetConnection();
    root->ForEach(
        [this, connection](CObjNode* node, void*) {
            if (auto* listed = dynamic_cast<CMFCObjNode*>(node))
                AddFile(new CFtpFile(listed, connection, &m_fromSide));
        },
        nullptr);
    return true;
}

bool CFtpSource::OpenDestination()
{
    m_toSide.Forget();
    return ConnectClient(m_toClient, GetToLogin());
}

void CFtpSource::Close()
{
    // The file whose upload a stop cut off goes first, with its part on the server.
    CSource::Close();
    // A stop may come before the first file of a folder the run made lands there: the run leaves
    // no empty folder of its own behind on the server.
    if (RunState::StopRequested.load()) {
        try {
            m_toSide.RemoveEmptyFoldersMade(m_toClient.GetConnection());
        } catch (const std::exception&) {
            // Only memory can run out here: the folders stay, as a server that refuses leaves them.
        }
    }
    m_fromSide.Forget();
    m_toSide.Forget();
    m_fromClient.Logoff();
    m_toClient.Logoff();
}

bool CFtpSource::ShouldSkip(CDataFile* file)
{
    return ShouldSkipOrExcluded(file);
}

CDataFile* CFtpSource::CreateDataFile(CDataFile* file)
{
    SetCurrentFile(nullptr);
    if (!file)
        return nullptr;
    const CFtpPath root = file->GetTreeRootPath();
    if (root.GetPath().empty()) {
        ReportError(kErrFtp, "Source root is missing");
        return nullptr;
    }
    // Remote paths are taken from the server's top folder, as the listing of a site takes them.
    CFtpPath base(GetToLogin().GetRemotePath());
    base.SetDir(base.GetFtpDir());
    const std::string folder = base.GetDir();
    CFtpPath target = PlaceBelow(base, *file, root);
    target.SetFileInfo(quillon::FileInfo());
    // The same test as for local targets; a leading piece keeps the server's top folder "/" from
    // reading as no folder at all.
    if (!StaysUnderFolder("ftp:" + folder, "ftp:" + target.GetPath()) || target.GetFileName(true).empty()) {
        ReportErrorCode(kErrCopyFile, kUnsafeFileNameText + file->GetLocation().GetPath(), file, nullptr);
        return nullptr;
    }
    auto* destination = new CFtpFile(target, m_toClient.GetConnection(), &m_toSide);
    SetCurrentFile(destination);
    return destination;
}
