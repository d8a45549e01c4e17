#pragma once
// The end of a transfer that is an FTP site. As the from-end it logs in, lists the whole remote
// folder of its point into a tree and makes a remote file of every node; as the to-end it logs in
// and makes, for every file put into it, the remote file it is uploaded to. Each end has its own
// client, so a site-to-site transfer streams over two connections at once.
//
// Logging in takes up to five attempts with a pause after each failed one, whatever retries the
// point stores. The pause goes through a hook, so tests need not wait it out.

#include "engine/ftp/FtpClient.h"
#include "engine/ftp/FtpFile.h"
#include "engine/run/Source.h"

#include <functional>

class CFtpSource : public CSource {
public:
    // Both clients register on the message bus.
    explicit CFtpSource(const CZemItem& item);
    // Closes, then logs both clients off.
    ~CFtpSource() override;

    // Connects the from client, lists the remote folder and every folder below it through the
    // operation's filter, and makes one remote file per node. A folder that cannot be listed is
    // reported with code 8, its folder and the server's reason, and left out; the rest is listed
    // while the run may go on. Without its own folder, or with a tree that cannot be walked (too
    // deep, code 6), the operation ends.
    bool Enumerate() override;
    // Connects the to client; nothing is listed.
    bool OpenDestination() override;
    // Lets go of the files, then logs both clients off. A stopped run first removes from the
    // to-site the folders it made for the files it put last while they are still empty.
    void Close() override;
    // Also skips, counted, a file whose extension the operation's filter excludes.
    bool ShouldSkip(CDataFile* file) override;
    // The remote file for a file of the other end, under the to-point's remote folder: the copied
    // folder's name, the file's folder relative to its root, then its name (unless the remote path
    // names a file). A target that would leave the remote folder is refused with code 4.
    CDataFile* CreateDataFile(CDataFile* file) override;

    CFtpLoginInfo GetFromLogin() const { return m_item.GetFromLogin(); }
    CFtpLoginInfo GetToLogin() const { return m_item.GetToLogin(); }
    CFtpClient& GetFromClient() { return m_fromClient; }
    CFtpClient& GetToClient() { return m_toClient; }

    // The number of login attempts and the pause after each failed one.
    static constexpr int kLoginAttempts = 5;
    static constexpr int kLoginPauseMs = 3000;

private:
    // Logs the client in with the attempts above; code 6 with the client's error text when every
    // attempt failed.
    bool ConnectClient(CFtpClient& client, const CFtpLoginInfo& stored);

    CFtpClient m_fromClient;
    CFtpClient m_toClient;
    CFtpFile::CSide m_fromSide;
    CFtpFile::CSide m_toSide;
};

// How the pause between login attempts is made: a function given the milliseconds, or the
// thread's sleep when empty.
using FtpLoginPause = std::function<void(int milliseconds)>;
void SetFtpLoginPauseForTesting(FtpLoginPause pause);
