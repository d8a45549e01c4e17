#include "engine/ftp/FtpClient.h"

#include "engine/ftp/FtpPaths.h"
#include "engine/ftp/FtpTransportFactory.h"
#include "engine/run/TransferReporting.h"
#include "model/bus/MsgBox.h"
#include "model/log/LogDepth.h"
#include "model/log/LogStatus.h"
#include "platform/text/StrUtil.h"

#include <exception>

namespace {

// The has-file flag of the client's records: they carry a text, never a file.
constexpr int kTextRecord = 2;

void ReportFtpStatus(int code, const std::string& detail, const std::string& text)
{
    ReportStatus(code, "Ftp", detail, text, kTextRecord);
}

// One server and one account: what a held connection stands for.
bool IsSameSite(const CFtpLoginInfo& a, const CFtpLoginInfo& b)
{
    return quillon::EqualsNoCaseAscii(quillon::TrimAscii(a.GetHostAddress()), quillon::TrimAscii(b.GetHostAddress()))
        && a.GetPort() == b.GetPort() && a.GetLoginName() == b.GetLoginName();
}

} // namespace

CFtpClient::CFtpClient()
{
    CMsgBox::Instance().RegisterListener("CFtpConnection", this);
}

CFtpClient::~CFtpClient()
{
    CMsgBox::Instance().Remove(this);
    try {
        Logoff();
    } catch (const std::exception&) {
        // Only memory can run out here; the transport still closes its connection as it goes.
    }
}

void CFtpClient::SetErrorText(const std::string& reason)
{
    m_strErrorText = "Ftp Error: " + reason;
}

std::string CFtpClient::GetFtpLastResponse() const
{
    if (!m_transport)
        return std::string();
    return quillon::CutUtf8(m_transport->GetLastResponse(), kMaxMessageBytes);
}

quillon::CFtpTransport* CFtpClient::GetConnection() const
{
    return m_transport && m_transport->IsConnected() ? m_transport.get() : nullptr;
}

std::string CFtpClient::TransportFailure(const std::string& fallback) const
{
    const std::string reason = m_transport ? m_transport->GetErrorText() : std::string();
    return reason.empty() ? fallback : reason;
}

bool CFtpClient::Connect(const CFtpLoginInfo& login)
{
    // Files meant for the new site must never go through the old site's connection.
    if (IsConnected() && !IsSameSite(m_loginInfo, login))
        Logoff();
    m_loginInfo.Copy(login);
    if (IsConnected()) {
        SetErrorText("Ftp client already connected");
        return true;
    }

    const std::string address = login.GetHostAddress();
    // The address goes into two log lines; a line break in it would forge lines of its own.
    if (quillon::HasLineBreakOrNul(address)) {
        SetErrorText("The host address holds a line break or a NUL character");
        return false;
    }
    std::string title = login.GetAttempt() > 1
        ? quillon::StrFormat("%s (Attempt %d of %d) ", address.c_str(), login.GetAttempt(), login.GetRetries())
        : address + " ";
    ReportFtpStatus(CLogStatus::kStart, "Login", title);
    const int depth = GetLogDepth();
    SetLogDepth(depth + 1);

    try {
        if (!m_transport)
            m_transport = quillon::CreateFtpTransport();
        std::string folder;
        if (!m_transport->Connect(login) || !m_transport->GetCurrentDirectory(folder)) {
            SetErrorText(TransportFailure("Unable to get ftp connection"));
            m_transport->Disconnect();
            SetLogDepth(depth);
            return false;
        }
        title += ", dir:'" + folder + "'";
    } catch (const std::exception& error) {
        SetErrorText(ExceptionMessageText(error));
        // Whatever the transport had opened goes with it; the next connect makes a new one.
        m_transport.reset();
        SetLogDepth(depth);
        return false;
    }

    SetLogDepth(depth);
    ReportFtpStatus(CLogStatus::kDone, "Login", title);
    return true;
}

bool CFtpClient::ChangeDirectory(const std::string& folder)
{
    quillon::CFtpTransport* connection = GetConnection();
    if (!connection) {
        SetErrorText("Ftp is not connected");
        return false;
    }
    if (!connection->SetCurrentDirectory(folder)) {
        // Where the server refused, this is its reply; where it never answered, the last reply
        // would be an older one that says nothing of this failure.
        SetErrorText(TransportFailure(GetFtpLastResponse()));
        return false;
    }
    ReportFtpStatus(CLogStatus::kOk, "Current directory changed to : ", "'" + folder + "'");
    return true;
}

void CFtpClient::Logoff()
{
    quillon::CFtpTransport* connection = GetConnection();
    if (!connection)
        return;
    connection->Disconnect();
    ReportFtpStatus(CLogStatus::kOk, "Logoff", " ");
}
