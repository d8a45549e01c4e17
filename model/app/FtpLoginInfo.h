#pragma once
// Everything needed to reach an FTP site: server, login, connection behaviour and the remote
// folder. The record writes itself as eleven "ftp_" attribute pairs of the NODE mark-up. The
// password is plain only in memory: it is written protected with the user's key, and read back
// from the protected form or from the older coded form.

#include "model/location/FilePath.h"
#include "model/core/Obj.h"

#include <string>

class IFtpConnector;

class CFtpLoginInfo : public CObj {
public:
    CFtpLoginInfo();
    CFtpLoginInfo(const CFtpLoginInfo& other);
    CFtpLoginInfo& operator=(const CFtpLoginInfo& other);
    ~CFtpLoginInfo() override;

    CObj* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;
    // Host name, host address, login name and password byte for byte, the port, and the remote
    // paths by the location comparison. The other fields do not count.
    bool IsEqual(const CObj& other) const override;
    // Throws CMarkupWriteError, with the reason, when the password cannot be protected.
    void WriteAttributes(std::string& out) const override;
    bool ReadAttribute(const std::string& key, const std::string& value) override;
    // TRUE when there is no host address, whatever else the record holds.
    virtual bool IsEmpty() const;
    virtual void Copy(const CFtpLoginInfo& other);

    // Five lines for display; never the password.
    std::string GetInfoText() const;
    // "ftp://" + host address + "/" + remote path; no login name, no password.
    std::string GetUrl() const;
    // Host address followed by the remote path: the location text of an FTP point.
    std::string GetHostAndPath() const;
    // Connects the client (the engine's FTP client) with this record and logs in; TRUE when the
    // client then holds a connection. The client does the work and keeps the error text.
    bool Connect(IFtpConnector& client) const;

    std::string GetHostName() const { return m_strHostName; }
    void SetHostName(const std::string& name) { m_strHostName = name; }
    std::string GetHostAddress() const { return m_strHostAddress; }
    void SetHostAddress(const std::string& address) { m_strHostAddress = address; }
    std::string GetLoginName() const { return m_strLoginName; }
    void SetLoginName(const std::string& name) { m_strLoginName = name; }
    std::string GetPassword() const { return m_strPassword; }
    void SetPassword(const std::string& password);
    int GetPort() const { return m_nPort; }
    void SetPort(int port) { m_nPort = port; }
    int GetPassiveMode() const { return m_nPassiveMode; }
    void SetPassiveMode(int passive) { m_nPassiveMode = passive; }
    int GetRetries() const { return m_nRetries; }
    void SetRetries(int retries) { m_nRetries = retries; }
    int GetRetryDelay() const { return m_nRetryDelay; }
    void SetRetryDelay(int milliseconds) { m_nRetryDelay = milliseconds; }
    int GetAttempt() const { return m_nAttempt; }
    void SetAttempt(int attempt) { m_nAttempt = attempt; }
    int GetAnonymous() const { return m_nAnonymous; }
    void SetAnonymous(int anonymous) { m_nAnonymous = anonymous; }
    CFtpPath GetRemotePath() const { return m_remotePath; }
    void SetRemotePath(const CFtpPath& path) { m_remotePath.CopyFrom(path); }
    std::string GetDescription() const { return m_strDescription; }
    void SetDescription(const std::string& description) { m_strDescription = description; }

    // Why the password is missing after reading: a stored password that could not be opened
    // (another user's file, a lost key). Empty when the password is sound.
    std::string GetPasswordError() const { return m_strPasswordError; }

private:
    std::string m_strHostName;
    std::string m_strHostAddress;
    std::string m_strLoginName;
    std::string m_strPassword;
    int m_nPort = 21;
    int m_nPassiveMode = 1;
    int m_nRetries = 3;
    int m_nRetryDelay = 3000;
    int m_nAttempt = 3;
    int m_nAnonymous = 0;
    CFtpPath m_remotePath;
    std::string m_strDescription;
    std::string m_strPasswordError;
};

// The old keyless coding of FTP passwords: each byte exclusive-or the plain byte before it, as
// upper-case hexadecimal. Anyone can reverse it; it stays for reading older files and for the
// template file.
std::string EncodeFtpPassword(const std::string& plain);
// Reads the hexadecimal pairs of the whole text (separators " -:,./" CR LF ignored) and undoes
// the chain; the password ends at the first zero byte.
std::string DecodeFtpPassword(const std::string& coded);
