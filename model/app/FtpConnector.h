#pragma once
// What a login record connects. The model cannot reach a server: the FTP client of the engine
// implements this, so a record connects a client without the model knowing the transport.

class CFtpLoginInfo;

class IFtpConnector {
public:
    virtual ~IFtpConnector() = default;

    // Connects and logs in with the record; TRUE when a connection is held afterwards.
    virtual bool Connect(const CFtpLoginInfo& login) = 0;
};
