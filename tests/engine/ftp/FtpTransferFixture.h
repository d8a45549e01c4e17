#pragma once
// What the FTP transfer tests share: the FTP client fixture (real servers on 127.0.0.1, fast
// time-outs, the password looked for everywhere at the end), login pauses recorded instead of
// waited, local folders, FTP points and manual runs.

#include "engine/ftp/FtpSource.h"
#include "engine/run/RunState.h"
#include "tests/engine/ftp/FtpClientFixture.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"

#include <string>
#include <vector>

class FtpTransferTest : public FtpClientTest {
protected:
    void SetUp() override
    {
        FtpClientTest::SetUp();
        SetFtpLoginPauseForTesting([this](int milliseconds) { m_pauses.push_back(milliseconds); });
    }

    void TearDown() override
    {
        SetFtpLoginPauseForTesting(nullptr);
        for (const std::string& row : m_engine.rows)
            EXPECT_FALSE(HoldsPassword(row)) << row;
        FtpClientTest::TearDown();
    }

    // An FTP point on the server with the user's login and the remote path.
    CTansPoint Site(const FtpServerFixture& server, const std::string& remote, int passive = 1)
    {
        CTansPoint point;
        point.SetType(CTansPoint::kFtpSite);
        CFtpLoginInfo login = Login(&server);
        login.SetPassiveMode(passive);
        login.SetRemotePath(CFtpPath(remote));
        point.GetLogin().Copy(login);
        return point;
    }

    std::string Local(const std::string& rest) const { return m_dir.Str() + "/" + rest; }
    fs::path LocalPath(const std::string& rest) const { return m_dir.Path() / rest; }

    void Run(const std::vector<CZemItem>& items) { ManualRun(items)->RunItems(); }

    // The records of the bus that start with the prefix, without "record ".
    Lines RecordsStartingWith(const std::string& prefix) const
    {
        Lines kept;
        for (const std::string& line : Records()) {
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        }
        return kept;
    }

    TempDir m_dir;
    std::vector<int> m_pauses;
    CRecordingEngine m_engine;
};

// The same against each kind of server: pyftpdlib (MLSD) and vsftpd (LIST only, dot-files left
// out of a plain LIST).
class FtpTransferOnServersTest : public FtpTransferTest, public ::testing::WithParamInterface<FtpServerKind> {
protected:
    FtpServerFixture& StartKindOfServer()
    {
        FtpServerOptions options;
        options.kind = GetParam();
        return StartServer(options);
    }
};
