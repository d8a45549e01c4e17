#pragma once
// What the tests of the FTP client and its nodes share: a real server on 127.0.0.1, clients whose
// transports are libcurl with short time-outs and a kept protocol trace, the log file in a
// temporary folder, and the status records of the bus. Whatever a test does, the password never
// shows in the trace, the log file or any record.

#include "engine/ftp/CurlFtpTransport.h"
#include "engine/ftp/FtpTransportFactory.h"
#include "model/app/FtpLoginInfo.h"
#include "model/log/LogFile.h"
#include "support/FtpServerFixture.h"
#include "support/TempHome.h"
#include "tests/engine/RunRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FtpClientTest : public RunStateTest {
protected:
    void SetUp() override
    {
        RunStateTest::SetUp();
        m_logPath = (m_logDir.Path() / "ftp.log").string();
        ASSERT_TRUE(CLogFile::Open(m_logPath));
        InstallFastTransports();
    }

    // Clients get libcurl with short time-outs, so faults show within seconds, and a trace kept
    // by the test.
    void InstallFastTransports()
    {
        quillon::SetFtpTransportFactoryForTesting([this] {
            auto transport = std::make_unique<quillon::CCurlFtpTransport>(quillon::FtpTimeouts{2000, 1, 1});
            transport->SetTrace([this](const std::string& line) { m_trace.push_back(line); });
            return transport;
        });
    }

    void TearDown() override
    {
        quillon::SetFtpTransportFactoryForTesting(nullptr);
        const std::string password = FtpServerFixture::Password();
        for (const std::string& line : m_trace)
            EXPECT_EQ(line.find(password), std::string::npos) << line;
        for (const CLogStatus& record : m_bus.records) {
            EXPECT_EQ(record.GetLine().find(password), std::string::npos) << record.GetLine();
            EXPECT_EQ(record.GetMessageText().find(password), std::string::npos);
        }
        EXPECT_EQ(ReadLog().find(password), std::string::npos);
        CLogFile::Close();
    }

    FtpServerFixture& StartServer(const FtpServerOptions& options = FtpServerOptions())
    {
        m_servers.push_back(std::make_unique<FtpServerFixture>(options));
        return *m_servers.back();
    }
    FtpServerFixture& Server() { return *m_servers.front(); }

    // The user's record for the first server (or the given one; the usual port without one).
    CFtpLoginInfo Login(const FtpServerFixture* server = nullptr)
    {
        if (!server && !m_servers.empty())
            server = m_servers.front().get();
        CFtpLoginInfo login;
        login.SetHostAddress(FtpServerFixture::Host());
        login.SetPort(server ? server->Port() : 21);
        login.SetLoginName(server ? server->LoginName() : FtpServerFixture::User());
        login.SetPassword(server ? server->LoginPassword() : FtpServerFixture::Password());
        login.SetAttempt(1);
        return login;
    }

    std::string ReadLog()
    {
        CLogFile::Flush();
        return ReadTextFile(m_logPath);
    }

    // The records so far as "NAME Category Detail | text".
    std::vector<std::string> Records() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_bus.Only("record "))
            lines.push_back(line.substr(7));
        return lines;
    }

    size_t TraceCount(const std::string& prefix) const
    {
        return size_t(std::count_if(m_trace.begin(), m_trace.end(),
            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    static bool HoldsPassword(const std::string& text)
    {
        return text.find(FtpServerFixture::Password()) != std::string::npos;
    }

    TempDir m_logDir;
    std::string m_logPath;
    std::vector<std::unique_ptr<FtpServerFixture>> m_servers;
    std::vector<std::string> m_trace;
    CBusRecorder m_bus;
};
