#pragma once
// What the tests of the FTP windows share: a pyftpdlib site with a folder tree, a transport that
// counts what the windows ask of the server, a bus listener that records messages, and helpers
// to read the windows.

#include "app/ftp/FtpTreeDlg.h"
#include "engine/ftp/CurlFtpTransport.h"
#include "engine/ftp/FtpTransportFactory.h"
#include "model/app/FtpLoginInfo.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/Listener.h"
#include "support/FtpServerFixture.h"
#include "support/TempHome.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ftptest {

// Connections, listings (per folder) and deletes the windows asked for.
struct Counts {
    int connects = 0;
    std::map<std::string, int> listings;
    std::vector<std::string> removed;
    int TotalListings() const
    {
        int total = 0;
        for (const auto& [folder, count] : listings)
            total += count;
        return total;
    }
};

class CCountingTransport : public quillon::CCurlFtpTransport {
public:
    explicit CCountingTransport(Counts& counts) : m_counts(counts) {}
    bool Connect(const CFtpLoginInfo& login) override
    {
        ++m_counts.connects;
        return CCurlFtpTransport::Connect(login);
    }
    bool ListFolder(const std::string& folder, quillon::FtpListing& listing) override
    {
        ++m_counts.listings[folder];
        return CCurlFtpTransport::ListFolder(folder, listing);
    }
    bool RemoveFile(const std::string& path) override
    {
        m_counts.removed.push_back(path);
        return CCurlFtpTransport::RemoveFile(path);
    }

private:
    Counts& m_counts;
};

// Installs the counting transport for its life.
class CountingScope {
public:
    CountingScope()
    {
        quillon::SetFtpTransportFactoryForTesting(
            [this] { return std::make_unique<CCountingTransport>(counts); });
    }
    ~CountingScope() { quillon::SetFtpTransportFactoryForTesting({}); }
    Counts counts;
};

// The server's top folder: home/alice/{docs/{a.txt, sub/b.txt}, readme.txt}, pub/{c.txt, drop/}.
inline void MakeSiteTree(const FtpServerFixture& server)
{
    WriteTextFile(server.UserHome() / "docs" / "a.txt", "alpha\n");
    WriteTextFile(server.UserHome() / "docs" / "sub" / "b.txt", "beta\n");
    WriteTextFile(server.UserHome() / "readme.txt", "read me\n");
    WriteTextFile(server.Root() / "pub" / "c.txt", "gamma\n");
    std::filesystem::create_directories(server.Root() / "pub" / "drop");
    WriteTextFile(server.AnonymousRoot() / "public.txt", "for everyone\n");
}

inline CFtpLoginInfo SiteLogin(const FtpServerFixture& server, const std::string& remotePath = "/")
{
    CFtpLoginInfo login;
    login.SetHostName("Test site");
    login.SetHostAddress(FtpServerFixture::Host());
    login.SetPort(server.Port());
    login.SetLoginName(FtpServerFixture::User());
    login.SetPassword(FtpServerFixture::Password());
    login.SetRemotePath(CFtpPath(remotePath));
    return login;
}

// Records every message of the bus while it lives.
class CRecordingListener : public CListener {
public:
    struct Seen {
        int id;
        int a;
        std::string b;
        CObj* object;
    };
    CRecordingListener() { CMsgBox::Instance().RegisterListener("CTestRecorder", this); }
    ~CRecordingListener() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg* msg) override
    {
        seen.push_back({msg->GetId(), msg->GetA().GetInt(), msg->GetB().GetText(), msg->GetA().GetObject()});
        if (onMsg)
            onMsg(msg);
    }
    std::vector<Seen> Of(int id) const
    {
        std::vector<Seen> found;
        for (const Seen& s : seen)
            if (s.id == id)
                found.push_back(s);
        return found;
    }
    std::vector<Seen> seen;
    std::function<void(CMsg*)> onMsg;
};

// A tree whose minimum wait costs no time: the clock moves only when the load sleeps or when a
// test says the load took so long.
struct FakeClock {
    int64_t now = 1000000;
    int64_t slept = 0;
    int sleeps = 0;
    int longestSleep = 0;
    FakeClock()
    {
        CFtpTreeDlg::SetWaitClockForTesting([this] { return now; }, [this](int ms) {
            now += ms;
            slept += ms;
            ++sleeps;
            longestSleep = std::max(longestSleep, ms);
        });
    }
    ~FakeClock() { CFtpTreeDlg::SetWaitClockForTesting({}, {}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
};

inline QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

inline QStringList ChildTexts(QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

} // namespace ftptest
