#pragma once
// The system's one way onto an FTP server: connects and logs in with a login record, changes the
// current remote folder, logs off, and keeps the text of its last failure ("Ftp Error: " and the
// reason) for the caller to show or log. It never retries; its callers do. Each login, log-off and
// folder change becomes a status record of category "Ftp" and a line of the log.
//
// The client owns one transport for its whole life, so the control connection is reused from one
// request to the next. The password goes to the transport only: no title, status record, log line
// or error text of the client carries it.

#include "engine/ftp/FtpTransport.h"
#include "model/app/FtpConnector.h"
#include "model/app/FtpLoginInfo.h"
#include "model/bus/Listener.h"

#include <memory>
#include <string>

class CFtpClient : public CListener, public IFtpConnector {
public:
    // Registers on the message bus as "CFtpConnection"; it handles no message.
    CFtpClient();
    // Unregisters, then logs off.
    ~CFtpClient() override;
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // Keeps a copy of the record and connects with it. A client connected to the record's site
    // (host address, port and login name) keeps its connection, answers TRUE and says so in the
    // error text; connected to another site, it logs off first, so it never holds one site's
    // connection under another site's record.
    bool Connect(const CFtpLoginInfo& login) override;
    // TRUE when the server accepted the folder as its current folder.
    bool ChangeDirectory(const std::string& folder);
    // Closes the connection when there is one. Without one nothing happens and nothing is logged.
    void Logoff();

    std::string GetErrorText() const { return m_strErrorText; }
    // The error text becomes "Ftp Error: " + reason.
    void SetErrorText(const std::string& reason);
    // The server's last reply to this client, every line, cut to the 254 bytes of the fixed
    // buffer the text was read into (never inside a UTF-8 sequence).
    std::string GetFtpLastResponse() const;

    // The open connection through which listings and transfers go, null while there is none. It
    // stays the client's and must not outlive it.
    quillon::CFtpTransport* GetConnection() const;
    bool IsConnected() const { return GetConnection() != nullptr; }
    // The record of the last connect.
    const CFtpLoginInfo& GetLoginInfo() const { return m_loginInfo; }

private:
    // The reason the transport gives for its last failure, or the fallback when it gives none.
    std::string TransportFailure(const std::string& fallback) const;

    CFtpLoginInfo m_loginInfo;
    // Made by the first connect; kept until the client goes.
    std::unique_ptr<quillon::CFtpTransport> m_transport;
    std::string m_strErrorText;
};
