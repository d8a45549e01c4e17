// The FTP client against a real pyftpdlib server on 127.0.0.1.

#include "engine/ftp/FtpClient.h"

#include "engine/run/TransferReporting.h"
#include "model/bus/MsgBox.h"
#include "model/log/LogDepth.h"
#include "platform/text/StrUtil.h"
#include "tests/engine/ftp/FtpClientFixture.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The user's home folder as the server reports it; a successful login ends its DONE record and log
// line with it as dir:'...'.
const std::string kHome = FtpServerFixture::UserHomeOnServer();

// The log lines of the file that hold the text.
Lines LogLinesWith(const std::string& log, const std::string& text)
{
    Lines lines;
    // SplitLines yields views into the log text, so each matching line is copied into a string of
    // its own.
    for (const std::string_view line : quillon::SplitLines(log)) {
        if (line.find(text) != std::string_view::npos)
            lines.emplace_back(line);
    }
    return lines;
}

// The dashes of a log line's depth, read from the front of its head ("'date time' Ftp    -- ").
std::string DepthMark(const std::string& line)
{
    // For a head such as "'date time' Ftp    -- Login", start lands just past "Ftp", first on the
    // first dash after the padding, and end on the blank after the last dash, so the result is
    // "--"; at depth one it is "-".
    const size_t start = line.find("Ftp") + 3;
    const size_t first = line.find_first_not_of(' ', start);
    const size_t end = line.find_first_not_of('-', first);
    return line.substr(first, end - first);
}

} // namespace

TEST_F(FtpClientTest, TheLoginTitleNamesTheAttemptFromTheSecondOn)
{
    StartServer();
    struct Case {
        int attempt;
        int retries;
        std::string title;
    };
    // Attempts 0 and 1 both give the bare host title; from attempt 2 on, the title adds "(Attempt
    // n of m)", with m taken from SetRetries.
    const Case cases[] = {
        {1, 5, "127.0.0.1 "},
        {0, 5, "127.0.0.1 "},
        {2, 5, "127.0.0.1 (Attempt 2 of 5) "},
        {5, 5, "127.0.0.1 (Attempt 5 of 5) "},
    };
    for (const Case& c : cases) {
        // Clearing at the top of each pass also drops the Logoff record that the previous pass's
        // client wrote when it went out of scope while connected.
        m_bus.lines.clear();
        CFtpLoginInfo login = Login();
        login.SetAttempt(c.attempt);
        login.SetRetries(c.retries);
        CFtpClient client;
        ASSERT_TRUE(login.Connect(client)) << client.GetErrorText();
        // Both records carry the same title; DONE appends the folder the login ended in.
        EXPECT_EQ(Records(), (Lines{"START Ftp Login | " + c.title,
                                    "DONE Ftp Login | " + c.title + ", dir:'" + kHome + "'"}))
            << c.attempt;
    }
}

TEST_F(FtpClientTest, ALoginWritesStartAndDoneAtTheDepthItFound)
{
    StartServer();
    // The login runs at the depth current when it starts: START and DONE both show two dashes, and
    // the depth is back at 2 afterwards.
    SetLogDepth(2);
    CFtpClient client;
    ASSERT_TRUE(Login().Connect(client)) << client.GetErrorText();
    EXPECT_EQ(GetLogDepth(), 2);
    EXPECT_NE(client.GetConnection(), nullptr);
    EXPECT_EQ(client.GetLoginInfo().GetPort(), Server().Port());

    const std::string log = ReadLog();
    const Lines start = LogLinesWith(log, "START");
    const Lines done = LogLinesWith(log, "DONE");
    ASSERT_EQ(start.size(), 1u) << log;
    ASSERT_EQ(done.size(), 1u) << log;
    EXPECT_NE(start[0].find(" Login 127.0.0.1 "), std::string::npos) << start[0];
    EXPECT_NE(done[0].find(" Login 127.0.0.1 , dir:'" + kHome + "' "), std::string::npos) << done[0];
    EXPECT_EQ(DepthMark(start[0]), "--");
    EXPECT_EQ(DepthMark(done[0]), "--");
    // Every record on the bus reports from GetHasFile the same number as the depth set above.
    for (const CLogStatus& record : m_bus.records)
        EXPECT_EQ(record.GetHasFile(), 2);

    // The anonymous user starts in the server's top folder.
    CFtpLoginInfo anonymous = Login();
    // An empty name and password log in anonymously, and this server roots that user at '/', so
    // the DONE record shows dir:'/'.
    anonymous.SetLoginName("");
    anonymous.SetPassword("");
    CFtpClient reader;
    ASSERT_TRUE(anonymous.Connect(reader)) << reader.GetErrorText();
    EXPECT_EQ(Records().back(), "DONE Ftp Login | 127.0.0.1 , dir:'/'");
}

TEST_F(FtpClientTest, AFailedLoginLeavesOnlyTheStartLineAndTheDepthAsItWas)
{
    StartServer();
    // Depth 1 lets the single dash on the START line and on the later line be checked against it.
    SetLogDepth(1);
    CFtpClient client;
    CFtpLoginInfo login = Login();
    login.SetPassword("wrong");
    // The server refuses the password with 530; the client keeps no connection and writes no DONE
    // record.
    EXPECT_FALSE(login.Connect(client));
    EXPECT_EQ(client.GetConnection(), nullptr);
    EXPECT_EQ(client.GetErrorText().rfind("Ftp Error: 530 ", 0), 0u) << client.GetErrorText();
    EXPECT_EQ(Records(), Lines{"START Ftp Login | 127.0.0.1 "});
    EXPECT_EQ(GetLogDepth(), 1);

    // The next line is indented as the ones before the connect.
    ReportStatus(CLogStatus::kOk, "Ftp", "After", "x", 2);
    const std::string log = ReadLog();
    ASSERT_EQ(LogLinesWith(log, "START").size(), 1u);
    // Both the START line and the line written after the failure carry one dash, so the failed
    // login did not leave the depth raised.
    EXPECT_EQ(DepthMark(LogLinesWith(log, "START")[0]), "-");
    EXPECT_EQ(DepthMark(LogLinesWith(log, " After ")[0]), "-");
    EXPECT_TRUE(LogLinesWith(log, "DONE").empty());

    // A port where nothing listens, and a host address that would break the log line.
    login = Login();
    const int port = Server().Port();
    // Destroying the only server frees its port, so the next connect reaches nothing there;
    // Server() must not be called after this.
    m_servers.clear();
    login.SetPort(port);
    EXPECT_FALSE(login.Connect(client));
    EXPECT_EQ(client.GetErrorText().rfind("Ftp Error: ", 0), 0u);
    EXPECT_GT(client.GetErrorText().size(), std::string("Ftp Error: ").size());
    m_bus.lines.clear();
    // A CR LF in the host address is refused before any record or log line is made, so the text
    // after it never appears as a log line of its own.
    login.SetHostAddress("127.0.0.1\r\n'01/01/2020 00:00:00' Ftp    OK Logoff");
    EXPECT_FALSE(login.Connect(client));
    EXPECT_EQ(client.GetErrorText(), "Ftp Error: The host address holds a line break or a NUL character");
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(GetLogDepth(), 1);
}

TEST_F(FtpClientTest, ConnectingTwiceKeepsTheConnection)
{
    StartServer();
    CFtpClient client;
    ASSERT_TRUE(Login().Connect(client));
    quillon::CFtpTransport* connection = client.GetConnection();
    m_bus.lines.clear();

    // The same host, port and login name count as the same site: Connect returns true without
    // opening a new session, yet sets an error text.
    CFtpLoginInfo again = Login();
    again.SetRemotePath(CFtpPath("/pub/"));
    EXPECT_TRUE(again.Connect(client));
    EXPECT_EQ(client.GetErrorText(), "Ftp Error: Ftp client already connected");
    EXPECT_EQ(client.GetConnection(), connection);
    EXPECT_TRUE(Records().empty());
    // A single 220 greeting in the trace shows the server saw only the first connect.
    EXPECT_EQ(TraceCount("< 220"), 1u);
    // The record of the last connect is the client's.
    EXPECT_EQ(client.GetLoginInfo().GetRemotePath().GetPath(), "/pub/");
    // A success does not clear the text of the last failure.
    EXPECT_TRUE(client.ChangeDirectory("/home"));
    EXPECT_EQ(client.GetErrorText(), "Ftp Error: Ftp client already connected");
}

TEST_F(FtpClientTest, ConnectingToAnotherSiteLogsOffFirst)
{
    FtpServerFixture& first = StartServer();
    FtpServerFixture& second = StartServer();
    // Only the second server's home holds second.txt, so the listing below shows which server the
    // client ended up on.
    WriteTextFile(second.UserHome() / "second.txt", "2");
    CFtpClient client;
    ASSERT_TRUE(Login(&first).Connect(client));
    m_bus.lines.clear();

    // A different port is a different site, so the client logs off the first before the new login;
    // the logoff record has an empty title and detail.
    ASSERT_TRUE(Login(&second).Connect(client)) << client.GetErrorText();
    const std::string title = "127.0.0.1 ";
    EXPECT_EQ(Records(), (Lines{"OK Ftp Logoff |  ", "START Ftp Login | " + title,
                                "DONE Ftp Login | " + title + ", dir:'" + kHome + "'"}));
    EXPECT_EQ(client.GetLoginInfo().GetPort(), second.Port());
    quillon::FtpListing listing;
    ASSERT_TRUE(client.GetConnection()->ListFolder(".", listing));
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, "second.txt");

    // Another login name on the same server is another site too.
    m_bus.lines.clear();
    CFtpLoginInfo anonymous = Login(&second);
    anonymous.SetLoginName("");
    anonymous.SetPassword("");
    ASSERT_TRUE(anonymous.Connect(client));
    EXPECT_EQ(Records().front(), "OK Ftp Logoff |  ");
    EXPECT_EQ(Records().back(), "DONE Ftp Login | 127.0.0.1 , dir:'/'");
}

TEST_F(FtpClientTest, LogoffSaysSoOnlyWhenThereWasAConnection)
{
    StartServer();
    CFtpClient client;
    // Without a connection, Logoff writes neither a record nor anything to the log file.
    client.Logoff();
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(ReadLog().empty());

    ASSERT_TRUE(Login().Connect(client));
    m_bus.lines.clear();
    client.Logoff();
    EXPECT_EQ(Records(), Lines{"OK Ftp Logoff |  "});
    EXPECT_EQ(client.GetConnection(), nullptr);
    // A second Logoff finds no connection and adds nothing.
    client.Logoff();
    EXPECT_EQ(Records().size(), 1u);

    // A client that goes while connected logs off, and leaves the bus.
    const size_t listeners = CMsgBox::Instance().GetCount();
    {
        // Each client joins the message bus as a listener named CFtpConnection when constructed
        // and leaves it when destroyed; leaving scope while connected also logs off.
        CFtpClient other;
        EXPECT_EQ(CMsgBox::Instance().GetCount(), listeners + 1);
        EXPECT_EQ(other.GetListenerName(), "CFtpConnection");
        ASSERT_TRUE(Login().Connect(other));
    }
    EXPECT_EQ(CMsgBox::Instance().GetCount(), listeners);
    EXPECT_EQ(Records().back(), "OK Ftp Logoff |  ");
}

TEST_F(FtpClientTest, ChangeDirectoryReportsTheFolderOrTheServersRefusal)
{
    FtpServerFixture& server = StartServer();
    // A folder name with blanks and # checks that the name reaches the server as given.
    fs::create_directories(server.UserHome() / "a b #1");
    CFtpClient client;
    // Before any connect, ChangeDirectory fails without contacting a server.
    EXPECT_FALSE(client.ChangeDirectory("/home"));
    EXPECT_EQ(client.GetErrorText(), "Ftp Error: Ftp is not connected");

    ASSERT_TRUE(Login().Connect(client));
    m_bus.lines.clear();
    ASSERT_TRUE(client.ChangeDirectory("a b #1")) << client.GetErrorText();
    ASSERT_TRUE(client.ChangeDirectory("/home")) << client.GetErrorText();
    // Each record puts the folder name, in quotes, after the bar.
    EXPECT_EQ(Records(), (Lines{"OK Ftp Current directory changed to :  | 'a b #1'",
                                "OK Ftp Current directory changed to :  | '/home'"}));
    std::string folder;
    ASSERT_TRUE(client.GetConnection()->GetCurrentDirectory(folder));
    EXPECT_EQ(folder, "/home");

    m_bus.lines.clear();
    // A refused change keeps the server's 550 reply as both the error text and the last response,
    // and makes no record.
    EXPECT_FALSE(client.ChangeDirectory("nope"));
    EXPECT_EQ(client.GetErrorText().rfind("Ftp Error: 550 ", 0), 0u) << client.GetErrorText();
    EXPECT_EQ(client.GetFtpLastResponse().rfind("550 ", 0), 0u);
    EXPECT_TRUE(Records().empty());

    // A folder name that would end the command and start another never reaches the server.
    const size_t commands = TraceCount("> ");
    EXPECT_FALSE(client.ChangeDirectory("x\r\nDELE /home/alice/keep.txt"));
    EXPECT_EQ(client.GetErrorText().rfind("Ftp Error: ", 0), 0u);
    EXPECT_NE(client.GetErrorText().find("line break"), std::string::npos) << client.GetErrorText();
    EXPECT_EQ(TraceCount("> "), commands);
}

TEST_F(FtpClientTest, TheLastResponseIsCutToTheFixedBufferOnACharacterBoundary)
{
    StartServer();
    CFtpClient client;
    // The last response is empty until a reply has been received.
    EXPECT_EQ(client.GetFtpLastResponse(), "");
    ASSERT_TRUE(Login().Connect(client));
    // The reply to MKD repeats the folder: 120 two-byte letters make it longer than the buffer.
    std::string name;
    // 240 bytes of name, plus the 257 code and the quoting in the reply, push the full response
    // past 254 bytes.
    for (int i = 0; i < 120; ++i)
        name += "\xc3\xbc";
    ASSERT_TRUE(client.GetConnection()->CreateDirectory(name)) << client.GetConnection()->GetErrorText();
    const std::string full = client.GetConnection()->GetLastResponse();
    ASSERT_GT(full.size(), 254u);
    const std::string cut = client.GetFtpLastResponse();
    EXPECT_LE(cut.size(), 254u);
    // The cut is 254 bytes, or 253 when byte 254 would be the first half of a two-byte letter.
    EXPECT_GE(cut.size(), 253u);
    EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
    EXPECT_EQ(cut.rfind("257 ", 0), 0u);
    // A byte of the form 10xxxxxx continues a letter; the byte right after the cut must not be
    // one, so the cut ends on a whole letter.
    EXPECT_NE(static_cast<unsigned char>(full[cut.size()]) & 0xC0, 0x80) << "cut inside a letter";
}

TEST_F(FtpClientTest, AServerSilentAfterLoginFailsWithinTheTimeOuts)
{
    FtpServerOptions options;
    // The server goes quiet after login, so only the transport's short time-outs can end the
    // connect; 20 seconds bounds how long that may take.
    options.fault = FtpFault::SilentAfterLogin;
    StartServer(options);
    CFtpClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Login().Connect(client));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
    EXPECT_EQ(client.GetConnection(), nullptr);
    EXPECT_EQ(client.GetErrorText().rfind("Ftp Error: ", 0), 0u);
    EXPECT_GT(client.GetErrorText().size(), std::string("Ftp Error: ").size());
    // Only START is recorded: the failure makes no DONE record.
    EXPECT_EQ(Records(), Lines{"START Ftp Login | 127.0.0.1 "});
}

TEST_F(FtpClientTest, NoPasswordInTheLogRecordsErrorsOrTheDebugStream)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "a.txt", "a");
    CFtpClient client;
    CFtpLoginInfo login = Login();
    // Attempt 2 puts the attempt into the login title, so that text is searched for the password
    // too.
    login.SetAttempt(2);
    ASSERT_TRUE(login.Connect(client));
    EXPECT_TRUE(client.ChangeDirectory(kHome));
    EXPECT_FALSE(client.ChangeDirectory("missing"));
    const std::string refusedFolder = client.GetErrorText();
    client.Logoff();

    CFtpClient refused;
    // An unknown login name makes the server refuse the login, giving a second error text and a
    // second PASS in the trace.
    login.SetLoginName("nobody");
    EXPECT_FALSE(login.Connect(refused));
    const std::string refusedLogin = refused.GetErrorText();

    for (const std::string& text : {refusedFolder, refusedLogin, client.GetFtpLastResponse(),
                                    refused.GetFtpLastResponse(), client.GetErrorText()})
        EXPECT_FALSE(HoldsPassword(text)) << text;
    // The debug stream saw both logins: the command is there, its argument is not.
    EXPECT_EQ(TraceCount("> PASS ****"), 2u);
    // The prefix "> PASS" also counts the masked lines, so equal counts mean no PASS line went out
    // unmasked.
    EXPECT_EQ(TraceCount("> PASS"), 2u);
    EXPECT_FALSE(ReadLog().empty());
    EXPECT_FALSE(m_bus.records.empty());
    // TearDown searches the whole trace, the log file and every record for the password.
}

namespace {

// A transport that fails as no server can make it: it throws while connecting.
class CThrowingTransport : public quillon::CCurlFtpTransport {
public:
    // Thrown from Connect itself, so the error text comes from the client's handling of the
    // exception, not from a server reply.
    bool Connect(const CFtpLoginInfo&) override { throw std::runtime_error("no memory for the session"); }
};

} // namespace

TEST_F(FtpClientTest, AnExceptionWhileConnectingIsAFailureWithItsMessage)
{
    StartServer();
    // Replaces the fixture's factory, so every transport made until InstallFastTransports runs
    // again throws.
    quillon::SetFtpTransportFactoryForTesting([] { return std::make_unique<CThrowingTransport>(); });
    SetLogDepth(3);
    CFtpClient client;
    EXPECT_FALSE(Login().Connect(client));
    EXPECT_EQ(client.GetErrorText(), "Ftp Error: no memory for the session");
    EXPECT_EQ(client.GetConnection(), nullptr);
    // The depth set before the connect is restored even though Connect threw.
    EXPECT_EQ(GetLogDepth(), 3);
    EXPECT_EQ(Records(), Lines{"START Ftp Login | 127.0.0.1 "});

    // The next connect starts with a transport of its own.
    InstallFastTransports();
    // The same client connects once a working factory is back, so the transport that threw was not
    // kept.
    EXPECT_TRUE(Login().Connect(client)) << client.GetErrorText();
}
