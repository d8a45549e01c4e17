// The libcurl transport against a real pyftpdlib server on 127.0.0.1.

#include "engine/ftp/CurlFtpTransport.h"

#include "model/app/FtpLoginInfo.h"
#include "support/FtpServerFixture.h"
#include "tests/engine/ftp/AwkwardSite.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// Short time-outs, so faults show within seconds.
const FtpTimeouts kFast = {2000, 1, 1};

// Seeding the generator makes each seed give the same bytes on every run, and taking the low byte
// of each draw covers all 256 values, NUL, CR and LF included, so any translation of line ends or
// bytes on the way would show as a mismatch.
std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(generator() & 0xFF);
    return bytes;
}

// Uploads data in blocks of the given size; FALSE at the first refusal.
bool Upload(CFtpTransport& transport, const std::string& path, const std::string& data,
            size_t block)
{
    // Nothing is open when OpenFile refuses, so there is nothing to close and FALSE is returned at
    // once.
    if (!transport.OpenFile(path, FtpFileMode::Write))
        return false;
    // The last block is whatever remains: 3 MiB + 7 bytes in blocks of 32768 is 96 full writes and
    // one of 7, and an empty string writes nothing, so the empty file comes from OpenFile and
    // CloseFile alone.
    for (size_t offset = 0; offset < data.size(); offset += block) {
        if (!transport.WriteFile(data.data() + offset, std::min(block, data.size() - offset))) {
            // The file is closed so that the transport takes further requests, but the refused
            // write still makes the upload fail whatever CloseFile returns.
            transport.CloseFile();
            return false;
        }
    }
    // The upload counts only once CloseFile succeeds, so a transfer that fails at its end is still
    // reported.
    return transport.CloseFile();
}

bool Download(CFtpTransport& transport, const std::string& path, std::string& data, size_t block)
{
    // On a failed read the string keeps the bytes that arrived before it, which the stall and drop
    // tests measure.
    data.clear();
    if (!transport.OpenFile(path, FtpFileMode::Read))
        return false;
    std::string buffer(block, '\0');
    for (;;) {
        size_t got = 0;
        // A TRUE return with zero bytes in got marks the end of the file; FALSE is a failure,
        // after which the file is closed and the download fails.
        if (!transport.ReadFile(buffer.data(), buffer.size(), got)) {
            transport.CloseFile();
            return false;
        }
        if (got == 0)
            break;
        data.append(buffer.data(), got);
    }
    return transport.CloseFile();
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort()
{
    // Binding to port 0 lets the kernel choose a free port; reading it back and closing the socket
    // without ever listening leaves a port where a connection is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// The steady clock measures elapsed time unaffected by changes to the wall clock.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each test starts its own server and owns every transport it makes, so TearDown can check all of
// them.
class CurlFtpTransportTest : public ::testing::Test {
protected:
    FtpServerFixture& StartServer(const FtpServerOptions& options = FtpServerOptions())
    {
        // emplace destroys a server already held before starting the new one, which lets a test
        // run against several kinds of server in turn.
        m_server.emplace(options);
        return *m_server;
    }

    // Passive 1 is the default; 0 asks for active mode. The server must already be started, since
    // its port, login name and password are read from it.
    CFtpLoginInfo Login(int passive = 1) const
    {
        CFtpLoginInfo login;
        login.SetHostAddress(FtpServerFixture::Host());
        login.SetPort(m_server->Port());
        login.SetLoginName(m_server->LoginName());
        login.SetPassword(m_server->LoginPassword());
        login.SetPassiveMode(passive);
        return login;
    }

    // A transport whose protocol trace this test keeps.
    CCurlFtpTransport& NewTransport(const FtpTimeouts& timeouts = FtpTimeouts())
    {
        // Holding each transport behind a unique_ptr keeps the returned references valid as the
        // vector grows.
        m_transports.push_back(std::make_unique<CCurlFtpTransport>(timeouts));
        // Every transport of a test writes to the one shared trace, so trace counts add up over
        // all of them, as with the two PASS lines in the password test.
        m_transports.back()->SetTrace([this](const std::string& line) { m_trace.push_back(line); });
        return *m_transports.back();
    }

    // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function returning
    // void; a failed connection is recorded and the transport is still returned.
    CCurlFtpTransport& Connected(const FtpTimeouts& timeouts = FtpTimeouts())
    {
        CCurlFtpTransport& transport = NewTransport(timeouts);
        EXPECT_TRUE(transport.Connect(Login())) << transport.GetErrorText();
        return transport;
    }

    // rfind from position 0 matches only at the start, so this counts lines that begin with the
    // prefix: "> " counts every command sent, "< 220" every greeting.
    size_t TraceCount(const std::string& prefix) const
    {
        return size_t(std::count_if(m_trace.begin(), m_trace.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        }));
    }

    // Whatever a test did, no text the transport gave out holds the password.
    void TearDown() override
    {
        // Runs after every test, so each test's trace, error texts and last replies are searched
        // for the password, including those of failed logins.
        const std::string password = FtpServerFixture::Password();
        for (const std::string& line : m_trace)
            EXPECT_EQ(line.find(password), std::string::npos) << line;
        for (const auto& transport : m_transports) {
            EXPECT_EQ(transport->GetErrorText().find(password), std::string::npos);
            EXPECT_EQ(transport->GetLastResponse().find(password), std::string::npos);
        }
    }

    // Optional, so each test can choose the server's options before starting it.
    std::optional<FtpServerFixture> m_server;
    // Declared after the server, so the transports are destroyed before it.
    std::vector<std::unique_ptr<CCurlFtpTransport>> m_transports;
    std::vector<std::string> m_trace;
};

} // namespace

// The session must land in the user's home, which is not "/", and pick MLSD when the server offers
// it.
TEST_F(CurlFtpTransportTest, LogsInIntoAHomeThatIsNotTheTopFolder)
{
    StartServer();
    CCurlFtpTransport& transport = Connected();
    EXPECT_TRUE(transport.IsConnected());
    std::string folder;
    ASSERT_TRUE(transport.GetCurrentDirectory(folder));
    EXPECT_EQ(folder, FtpServerFixture::UserHomeOnServer());
    EXPECT_TRUE(transport.UsesMlsd());
    EXPECT_EQ(transport.GetLastResponse().substr(0, 4), "211-");

    transport.Disconnect();
    EXPECT_FALSE(transport.IsConnected());
    // Once disconnected, even the current folder is no longer given out.
    EXPECT_FALSE(transport.GetCurrentDirectory(folder));
}

TEST_F(CurlFtpTransportTest, ARefusedLoginGivesTheServersReply)
{
    StartServer();
    CCurlFtpTransport& transport = NewTransport();
    CFtpLoginInfo login = Login();
    login.SetPassword("wrong");
    EXPECT_FALSE(transport.Connect(login));
    EXPECT_FALSE(transport.IsConnected());
    // The error text must start with the server's own 530 reply, not with a generic message.
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "530 ") << transport.GetErrorText();
    EXPECT_EQ(transport.GetLastResponse().substr(0, 4), "530 ");
}

TEST_F(CurlFtpTransportTest, NoServerAndBadAddressesFailReadably)
{
    StartServer();
    CCurlFtpTransport& transport = NewTransport(kFast);
    CFtpLoginInfo login = Login();
    login.SetPort(ClosedPort());
    EXPECT_FALSE(transport.Connect(login));
    // Matching "onnect" accepts "Connect" and "connect" alike, whichever case the message uses.
    EXPECT_NE(transport.GetErrorText().find("onnect"), std::string::npos) << transport.GetErrorText();

    // Each of these is more than a bare host: empty, with a path, a user, a fragment or a blank;
    // each must fail with some error text.
    for (const char* address : {"", "127.0.0.1/x", "user@127.0.0.1", "127.0.0.1#x", "a b"}) {
        login = Login();
        login.SetHostAddress(address);
        EXPECT_FALSE(transport.Connect(login)) << address;
        EXPECT_FALSE(transport.GetErrorText().empty());
    }
    login = Login();
    // 70000 lies above the highest TCP port, 65535.
    login.SetPort(70000);
    EXPECT_FALSE(transport.Connect(login));
    login = Login();
    login.SetLoginName("alice\r\nDELE /x");
    EXPECT_FALSE(transport.Connect(login));
    // Counted over every attempt above: no login command was ever sent, so the name with CR LF
    // never reached the server.
    EXPECT_EQ(TraceCount("> USER"), 0u);
}

// One greeting and one PASS over listings, a download and a change of folder show that a single
// control connection carried them all.
TEST_F(CurlFtpTransportTest, TheControlConnectionIsReused)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "a.txt", "abc");
    CCurlFtpTransport& transport = Connected();
    FtpListing listing;
    std::string data;
    ASSERT_TRUE(transport.ListFolder(".", listing));
    ASSERT_TRUE(Download(transport, "a.txt", data, 1024));
    ASSERT_TRUE(transport.SetCurrentDirectory("/home"));
    // Relative to /home, "alice" is the user's home, which holds only a.txt.
    ASSERT_TRUE(transport.ListFolder("alice", listing));
    EXPECT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(TraceCount("< 220"), 1u);
    EXPECT_EQ(TraceCount("> PASS"), 1u);
}

// Disconnect must end an upload in progress, and Connect on a connected transport must start a new
// session.
TEST_F(CurlFtpTransportTest, DisconnectDropsAnOpenFileAndConnectStartsAfresh)
{
    FtpServerFixture& server = StartServer();
    CCurlFtpTransport& transport = Connected();
    ASSERT_TRUE(transport.OpenFile("partial.bin", FtpFileMode::Write));
    ASSERT_TRUE(transport.WriteFile("abc", 3));
    transport.Disconnect();
    EXPECT_FALSE(transport.IsFileOpen());
    EXPECT_FALSE(transport.IsConnected());
    FtpListing listing;
    EXPECT_FALSE(transport.ListFolder(".", listing));
    // A second Disconnect on an unconnected transport must be harmless.
    transport.Disconnect();

    ASSERT_TRUE(transport.Connect(Login())) << transport.GetErrorText();
    ASSERT_TRUE(transport.Connect(Login())) << transport.GetErrorText();
    // Three greetings: the first Connected and each of the two Connect calls, so connecting again
    // does not reuse the old session.
    EXPECT_EQ(TraceCount("< 220"), 3u);
    ASSERT_TRUE(transport.ListFolder(".", listing)) << transport.GetErrorText();
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, "partial.bin");
    // The dropped upload still left the file on the server, so it is the one entry listed.
    EXPECT_TRUE(fs::exists(server.UserHome() / "partial.bin"));
}

// A three-level tree of awkward names and of names that start with a dot, listed folder by folder,
// by MLSD and by LIST only (pyftpdlib), and by LIST on vsftpd, whose plain LIST leaves dot-files out.
struct ListingServer {
    // Shown as the instance's name in test output.
    const char* name;
    FtpServerKind kind;
    // Whether the server offers MLSD; FALSE makes the transport list by LIST.
    bool mlsd;
};

// gtest prints a parameter through PrintTo, so failures show the server's name rather than its raw
// bytes.
void PrintTo(const ListingServer& server, std::ostream* out)
{
    *out << server.name;
}

class CurlFtpTransportListingTest : public CurlFtpTransportTest,
                                    public ::testing::WithParamInterface<ListingServer> {};

TEST_P(CurlFtpTransportListingTest, ListsATreeOfAwkwardNamesWithSizesAndTimes)
{
    // The same flag sets up the server and is checked against the transport's choice.
    const bool mlsd = GetParam().mlsd;
    FtpServerOptions options;
    options.kind = GetParam().kind;
    options.mlsd = mlsd;
    FtpServerFixture& server = StartServer(options);

    // The site's times are set last.
    const std::vector<std::string> dotted = {".hidden", ".dot folder/", ".dot folder/.inner.txt", "a b/..."};
    // Folders are made with create_directories and files hold "dot"; the order of the list puts
    // ".dot folder/" before the file inside it.
    for (const std::string& name : dotted) {
        if (name.back() == '/')
            fs::create_directories(server.Home() / name);
        else
            WriteTextFile(server.Home() / name, "dot");
    }
    const AwkwardSite site;
    site.Create(server.Home());

    CCurlFtpTransport& transport = Connected();
    EXPECT_EQ(transport.UsesMlsd(), mlsd);

    // Keyed by the path below the home, with "/" after a folder, the same form as
    // AwkwardEntry::path, so the two can be matched directly.
    std::map<std::string, FolderEntry> seen;
    const std::string home = server.HomeOnServer();
    // A stack of folders still to list: each listing pushes its subfolders, so the whole tree is
    // walked depth-first.
    std::vector<std::string> folders = {home};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        FtpListing listing;
        ASSERT_TRUE(transport.ListFolder(folder, listing)) << folder << ": " << transport.GetErrorText();
        // Neither dropped names nor unparsed lines are allowed, so every awkward name must parse
        // in both listing forms.
        EXPECT_TRUE(listing.dropped.empty());
        EXPECT_EQ(listing.unparsedLines, 0u);
        for (const FolderEntry& entry : listing.entries) {
            // The home and the slash after it are cut off: with home "/home/alice" (11 characters)
            // and full path "/home/alice/a b/x y#1%2.txt", substr(12) gives "a b/x y#1%2.txt";
            // when the home is "/" no extra slash follows it.
            const std::string relative =
                entry.fullPath.substr(home.size() + (home == "/" ? 0 : 1)) + (entry.isFolder ? "/" : "");
            seen[relative] = entry;
            if (entry.isFolder)
                folders.push_back(entry.fullPath);
        }
    }

    // Seven site entries and four dotted ones make 11; an exact count means no "." or ".." entry
    // crept in and every dot-file was listed, vsftpd's included.
    ASSERT_EQ(seen.size(), site.entries.size() + dotted.size());
    for (const std::string& name : dotted)
        EXPECT_EQ(seen.count(name), 1u) << name;
    for (const AwkwardEntry& node : site.entries) {
        SCOPED_TRACE(node.path);
        ASSERT_EQ(seen.count(node.path), 1u);
        const FolderEntry& entry = seen[node.path];
        EXPECT_EQ(entry.isFolder, node.IsFolder());
        EXPECT_EQ(entry.GetLength(), node.size);
        EXPECT_EQ(entry.name, node.Name());
        // With LIST an old entry shows only its day, so midnight of that date is expected; a
        // recent one shows its minute: if now minus 7200 is 1000, m_recent is 960 + 30 = 990 and
        // LIST gives 990 - 30 = 960.
        EXPECT_EQ(UnixTimeFromFileTime(entry.info.lastWriteTime), site.ListedTime(node, mlsd));
    }
}

// Three instances, each named by its param name through the lambda.
INSTANTIATE_TEST_SUITE_P(MlsdAndListOnly, CurlFtpTransportListingTest,
    ::testing::Values(ListingServer{"Mlsd", FtpServerKind::Pyftpdlib, true},
        ListingServer{"ListOnly", FtpServerKind::Pyftpdlib, false}, ListingServer{"Vsftpd", FtpServerKind::Vsftpd, false}),
    [](const auto& info) { return info.param.name; });

// LIST asks for every entry with "-a"; a server that refuses the option is listed plainly from then
// on, and a folder that cannot be entered is no refusal of it.
TEST_F(CurlFtpTransportTest, AServerThatRefusesListOptionsIsListedPlainly)
{
    // Without MLSD the transport must list by LIST, which is what this server refuses options for.
    FtpServerOptions options;
    options.mlsd = false;
    options.fault = FtpFault::RefuseListOptions;
    FtpServerFixture& server = StartServer(options);
    // A dot-file and a plain file make the two entries each listing must show.
    WriteTextFile(server.UserHome() / ".hidden", "dot");
    WriteTextFile(server.UserHome() / "seen.txt", "x");
    CCurlFtpTransport& transport = Connected();
    FtpListing listing;
    EXPECT_FALSE(transport.ListFolder("nope", listing));
    // The folder that cannot be entered fails without any "LIST -a" being sent, so it cannot count
    // as a refusal of the option.
    EXPECT_EQ(TraceCount("> LIST -a"), 0u);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(transport.ListFolder(".", listing)) << transport.GetErrorText();
        EXPECT_EQ(listing.entries.size(), 2u) << round;
        EXPECT_TRUE(listing.dropped.empty()) << round;
    }
    // Exactly one "LIST -a" over both rounds: once refused, the option is never asked for again.
    EXPECT_EQ(TraceCount("> LIST -a"), 1u);
    // Whole-line matches: the plain LIST was sent once in each round.
    EXPECT_EQ(std::count(m_trace.begin(), m_trace.end(), "> LIST"), 2);
}

// Blanks, "#", "%" and UTF-8 in the folder and file names, and sizes of none, one byte, exactly
// one block and a size no block divides.
TEST_F(CurlFtpTransportTest, UploadsAndDownloadsBlockByBlockByteForByte)
{
    FtpServerFixture& server = StartServer();
    CCurlFtpTransport& transport = Connected();
    const std::string folder = "/home/alice/up dir #1 \xc3\xbc";
    ASSERT_TRUE(transport.CreateDirectory(folder)) << transport.GetErrorText();

    const size_t sizes[] = {0, 1, 32768, 3 * 1024 * 1024 + 7};
    // Each size gets its own seed, so no file shares its bytes with another.
    unsigned seed = 1;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string data = RandomBytes(size, seed++);
        const std::string path = folder + "/file %" + std::to_string(size) + ".bin";
        ASSERT_TRUE(Upload(transport, path, data, 32768)) << transport.GetErrorText();
        // Dropping the leading "/" turns the server path into one below the server's local root.
        EXPECT_EQ(ReadTextFile(server.Root() / path.substr(1)), data);

        std::string back;
        // Blocks of 10000 divide neither the upload blocks nor any size tried, so reads that
        // straddle deliveries are covered.
        ASSERT_TRUE(Download(transport, path, back, 10000)) << transport.GetErrorText();
        // Comparing with == keeps megabytes of bytes out of the failure message; only the size
        // returned is printed.
        EXPECT_TRUE(back == data) << back.size() << " bytes came back";
    }
    // The last close leaves the server's 226 reply as the last response.
    EXPECT_EQ(transport.GetLastResponse().substr(0, 4), "226 ");
}

// Many small files in a row, on both kinds of server: each arrives whole, and no poll ever waits
// out its time with nothing that could end it (between the reply to EPSV and the start of the data
// connection libcurl names no socket; a poll there once stood still for a second).
TEST_F(CurlFtpTransportTest, ManySmallFilesNeverWaitWithNothingToWakeThem)
{
    for (const FtpServerKind kind : {FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd}) {
        SCOPED_TRACE(::testing::PrintToString(kind));
        FtpServerOptions options;
        options.kind = kind;
        FtpServerFixture& server = StartServer(options);
        CCurlFtpTransport& transport = Connected();
        ASSERT_TRUE(transport.CreateDirectory("many")) << transport.GetErrorText();
        // 150 files, each uploaded, downloaded and checked on disk in turn.
        const int count = 150;
        for (int i = 0; i < count; ++i) {
            const std::string data = RandomBytes(4096, unsigned(i + 1));
            const std::string path = "many/f" + std::to_string(i);
            // 51200 is larger than each 4096-byte file, so every upload and download takes one
            // write or one read plus its end.
            ASSERT_TRUE(Upload(transport, path, data, 51200)) << i << " " << transport.GetErrorText();
            std::string back;
            ASSERT_TRUE(Download(transport, path, back, 51200)) << i << " " << transport.GetErrorText();
            ASSERT_TRUE(back == data) << i;
            EXPECT_EQ(ReadTextFile(server.Home() / path), data) << i;
        }
        // The transport counts each such wait itself; none may have happened over all 300
        // transfers.
        EXPECT_EQ(transport.GetBlindWaits(), 0u);
    }
}

// Two transports, each with its own connection, have a file open at once, and data read from one
// is written to the other as it arrives.
TEST_F(CurlFtpTransportTest, TwoTransfersStreamAtOnce)
{
    FtpServerFixture& server = StartServer();
    const std::string data = RandomBytes(4 * 1024 * 1024 + 3, 7);
    WriteTextFile(server.UserHome() / "source.bin", data);
    CCurlFtpTransport& from = Connected();
    CCurlFtpTransport& to = Connected();

    ASSERT_TRUE(from.OpenFile("source.bin", FtpFileMode::Read)) << from.GetErrorText();
    ASSERT_TRUE(to.OpenFile("copy.bin", FtpFileMode::Write)) << to.GetErrorText();
    std::string block(65536, '\0');
    size_t blocks = 0;
    for (;;) {
        size_t got = 0;
        ASSERT_TRUE(from.ReadFile(block.data(), block.size(), got)) << from.GetErrorText();
        if (got == 0)
            break;
        ASSERT_TRUE(to.WriteFile(block.data(), got)) << to.GetErrorText();
        ++blocks;
    }
    EXPECT_TRUE(from.CloseFile());
    ASSERT_TRUE(to.CloseFile()) << to.GetErrorText();
    // Each read returns a full 65536-byte block until the end: 4 MiB + 3 bytes is 64 full blocks
    // plus one of 3, so 65.
    EXPECT_EQ(blocks, data.size() / block.size() + 1);
    EXPECT_TRUE(ReadTextFile(server.UserHome() / "copy.bin") == data);
}

// With the short time-outs, a 2500 ms pause between blocks on either side of a transfer must not
// end it.
TEST_F(CurlFtpTransportTest, PausesLongerThanTheStallTimeDoNotFailATransfer)
{
    FtpServerFixture& server = StartServer();
    const std::string data = RandomBytes(300000, 3);
    WriteTextFile(server.UserHome() / "slow.bin", data);
    CCurlFtpTransport& transport = Connected(kFast);

    // The caller's other end may take its time between blocks; only a silent server counts.
    ASSERT_TRUE(transport.OpenFile("slow.bin", FtpFileMode::Read));
    std::string back, block(100000, '\0');
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        size_t got = 0;
        ASSERT_TRUE(transport.ReadFile(block.data(), block.size(), got)) << transport.GetErrorText();
        if (got == 0)
            break;
        back.append(block.data(), got);
    }
    ASSERT_TRUE(transport.CloseFile());
    EXPECT_TRUE(back == data);

    ASSERT_TRUE(transport.OpenFile("slow copy.bin", FtpFileMode::Write));
    // 300000 is exactly two writes of 150000, so each write hands over a full 150000 bytes.
    for (size_t offset = 0; offset < data.size(); offset += 150000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ASSERT_TRUE(transport.WriteFile(data.data() + offset, 150000)) << transport.GetErrorText();
    }
    // A last pause before CloseFile, so the end of the upload also comes after a quiet spell.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(transport.CloseFile()) << transport.GetErrorText();
    EXPECT_TRUE(ReadTextFile(server.UserHome() / "slow copy.bin") == data);
}

// A long download in blocks that do not divide libcurl's deliveries: what has been handed out
// must not stay in memory.
TEST_F(CurlFtpTransportTest, ALongDownloadKeepsNoMoreThanABlockInMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    // The test cannot say anything under AddressSanitizer and is skipped.
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: peak memory says nothing here";
#endif
    FtpServerFixture& server = StartServer();
    // ftruncate gives a 96 MiB file without writing any data, so making it costs this process no
    // memory.
    const off_t size = 96 * 1024 * 1024;
    {
        const std::string path = (server.UserHome() / "long.bin").string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ASSERT_EQ(::close(fd), 0);
    }
    CCurlFtpTransport& transport = Connected();
    // ru_maxrss is the peak resident size, in KiB on Linux; a peak only grows, so the difference
    // is what the download added.
    const auto peakKiB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKiB();
    ASSERT_TRUE(transport.OpenFile("long.bin", FtpFileMode::Read)) << transport.GetErrorText();
    // 51200 does not divide libcurl's deliveries, so parts of a delivery are held between reads.
    std::string block(51200, '\0');
    off_t total = 0;
    for (;;) {
        size_t got = 0;
        ASSERT_TRUE(transport.ReadFile(block.data(), block.size(), got)) << transport.GetErrorText();
        if (got == 0)
            break;
        total += static_cast<off_t>(got);
    }
    EXPECT_TRUE(transport.CloseFile()) << transport.GetErrorText();
    EXPECT_EQ(total, size);
    // A bound of 32 MiB, a third of the file, fails if the downloaded data were kept.
    EXPECT_LT(peakKiB() - before, 32 * 1024) << "KiB of peak memory gained by the download";
}

TEST_F(CurlFtpTransportTest, ADownloadClosedEarlyLeavesTheTransportUsable)
{
    FtpServerFixture& server = StartServer();
    const std::string data = RandomBytes(3 * 1024 * 1024, 5);
    WriteTextFile(server.UserHome() / "big.bin", data);
    WriteTextFile(server.UserHome() / "small.txt", "small");
    CCurlFtpTransport& transport = Connected();

    ASSERT_TRUE(transport.OpenFile("big.bin", FtpFileMode::Read));
    std::string block(4096, '\0');
    size_t got = 0;
    ASSERT_TRUE(transport.ReadFile(block.data(), block.size(), got));
    // The first read fills the whole block with the file's first bytes.
    EXPECT_EQ(got, block.size());
    EXPECT_EQ(block, data.substr(0, 4096));
    // While a file is open nothing else can be asked.
    FtpListing listing;
    EXPECT_FALSE(transport.ListFolder(".", listing));
    EXPECT_FALSE(transport.OpenFile("small.txt", FtpFileMode::Read));
    // Closing a download before its end still succeeds.
    EXPECT_TRUE(transport.CloseFile());

    // After the early close the same transport lists and downloads again, seeing big.bin and
    // small.txt.
    ASSERT_TRUE(transport.ListFolder(".", listing)) << transport.GetErrorText();
    EXPECT_EQ(listing.entries.size(), 2u);
    std::string back;
    ASSERT_TRUE(Download(transport, "small.txt", back, 4096)) << transport.GetErrorText();
    EXPECT_EQ(back, "small");
}

TEST_F(CurlFtpTransportTest, ActiveModeMovesFilesToo)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "a.txt", "active");
    CCurlFtpTransport& transport = NewTransport();
    // Login(0) asks for active mode.
    ASSERT_TRUE(transport.Connect(Login(0))) << transport.GetErrorText();
    FtpListing listing;
    ASSERT_TRUE(transport.ListFolder(".", listing)) << transport.GetErrorText();
    EXPECT_EQ(listing.entries.size(), 1u);
    std::string back;
    ASSERT_TRUE(Download(transport, "a.txt", back, 100)) << transport.GetErrorText();
    EXPECT_EQ(back, "active");
    // Blocks of 3 split "upload" into two writes.
    ASSERT_TRUE(Upload(transport, "b.txt", "upload", 3)) << transport.GetErrorText();
    EXPECT_EQ(ReadTextFile(server.UserHome() / "b.txt"), "upload");
    // No EPSV or PASV was ever sent, so every transfer went through active mode.
    EXPECT_EQ(TraceCount("> EPSV"), 0u);
    EXPECT_EQ(TraceCount("> PASV"), 0u);
}

TEST_F(CurlFtpTransportTest, AnonymousUsersReadButCannotWrite)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.AnonymousRoot() / "pub" / "readme.txt", "read me");
    CCurlFtpTransport& transport = NewTransport();
    CFtpLoginInfo login = Login();
    // An empty login name and password log in anonymously, into "/".
    login.SetLoginName("");
    login.SetPassword("");
    ASSERT_TRUE(transport.Connect(login)) << transport.GetErrorText();
    std::string folder;
    ASSERT_TRUE(transport.GetCurrentDirectory(folder));
    EXPECT_EQ(folder, "/");
    std::string back;
    ASSERT_TRUE(Download(transport, "/pub/readme.txt", back, 100));
    EXPECT_EQ(back, "read me");

    // The write refused, with the server's 550 as the error, and no file made in its place.
    EXPECT_FALSE(Upload(transport, "/pub/new.txt", "x", 1));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ") << transport.GetErrorText();
    EXPECT_FALSE(fs::exists(server.AnonymousRoot() / "pub" / "new.txt"));
    EXPECT_FALSE(transport.CreateDirectory("/pub/new"));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ");
}

// Each refused request gives the server's 550 reply as its error, and none of them changes the
// session's state.
TEST_F(CurlFtpTransportTest, ARefusedFolderGivesTheServersReply)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "file.txt", "f");
    CCurlFtpTransport& transport = Connected();

    FtpListing listing;
    EXPECT_FALSE(transport.ListFolder("/home/alice/nope", listing));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ") << transport.GetErrorText();
    // A failed listing leaves no entries behind.
    EXPECT_TRUE(listing.entries.empty());

    EXPECT_FALSE(transport.SetCurrentDirectory("nope"));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ") << transport.GetErrorText();
    EXPECT_EQ(transport.GetLastResponse().substr(0, 4), "550 ");
    // A file cannot be made the current folder either.
    EXPECT_FALSE(transport.SetCurrentDirectory("file.txt"));
    std::string folder;
    ASSERT_TRUE(transport.GetCurrentDirectory(folder));
    // The failed changes of folder left the session in the user's home.
    EXPECT_EQ(folder, "/home/alice");

    EXPECT_FALSE(transport.OpenFile("missing.txt", FtpFileMode::Read));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ") << transport.GetErrorText();

    ASSERT_TRUE(transport.ListFolder(".", listing)) << transport.GetErrorText();
    // After the refusals the session still lists its one file.
    EXPECT_EQ(listing.entries.size(), 1u);
}

TEST_F(CurlFtpTransportTest, MakesRenamesAndDeletesByCommands)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "top.txt", "top");
    CCurlFtpTransport& transport = Connected();

    // Blanks and "#" in a folder name; a second CreateDirectory for it fails with 550.
    ASSERT_TRUE(transport.CreateDirectory("new dir #1")) << transport.GetErrorText();
    EXPECT_TRUE(fs::is_directory(server.UserHome() / "new dir #1"));
    EXPECT_FALSE(transport.CreateDirectory("new dir #1"));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ") << transport.GetErrorText();

    // The rename moves the file into another folder and to a UTF-8 name, with an absolute target.
    ASSERT_TRUE(transport.RenameFile("top.txt", "/home/alice/new dir #1/moved \xc3\xbc.txt"))
        << transport.GetErrorText();
    EXPECT_EQ(ReadTextFile(server.UserHome() / "new dir #1" / "moved \xc3\xbc.txt"), "top");
    // Renaming a source that is gone fails with the server's 550.
    EXPECT_FALSE(transport.RenameFile("top.txt", "again.txt"));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ") << transport.GetErrorText();

    ASSERT_TRUE(transport.RemoveFile("new dir #1/moved \xc3\xbc.txt")) << transport.GetErrorText();
    EXPECT_FALSE(fs::exists(server.UserHome() / "new dir #1" / "moved \xc3\xbc.txt"));
    // Removing the file a second time fails with 550.
    EXPECT_FALSE(transport.RemoveFile("new dir #1/moved \xc3\xbc.txt"));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ");
}

// Both kinds of server confirm a file they hold, after a listing too (libcurl then stays in ASCII
// mode, where pyftpdlib answers no SIZE); a missing name or a folder is no file.
TEST_F(CurlFtpTransportTest, TheServerConfirmsOnlyAFileItHolds)
{
    for (const FtpServerKind kind : {FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd}) {
        SCOPED_TRACE(::testing::PrintToString(kind));
        FtpServerOptions options;
        options.kind = kind;
        FtpServerFixture& server = StartServer(options);
        WriteTextFile(server.Home() / "held.txt", "held");
        fs::create_directories(server.Home() / "sub");
        CCurlFtpTransport& transport = Connected();
        FtpListing listing;
        // The listing comes first, so the checks below run after it.
        ASSERT_TRUE(transport.ListFolder(".", listing)) << transport.GetErrorText();
        EXPECT_TRUE(transport.ConfirmsFile("held.txt")) << transport.GetErrorText();
        // The same file is confirmed by a relative and by an absolute path.
        EXPECT_TRUE(transport.ConfirmsFile(server.HomeOnServer() + "/held.txt")) << transport.GetErrorText();
        EXPECT_FALSE(transport.ConfirmsFile("missing.txt"));
        EXPECT_EQ(transport.GetErrorText().substr(0, 4), "550 ") << transport.GetErrorText();
        // A folder is no file, even though the name exists.
        EXPECT_FALSE(transport.ConfirmsFile("sub"));
        // Confirming a file leaves its contents as they were.
        EXPECT_EQ(ReadTextFile(server.Home() / "held.txt"), "held");
        // The transports made for this server are dropped before the next server starts; their
        // trace lines stay for TearDown.
        m_transports.clear();
    }
}

TEST_F(CurlFtpTransportTest, NamesWithLineBreaksOrNulNeverReachTheServer)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "keep.txt", "keep");
    CCurlFtpTransport& transport = Connected();
    // The number of commands sent so far, login included; it must not grow below.
    const size_t commands = TraceCount("> ");

    // CR LF, a bare LF, a bare CR and a NUL; the length argument keeps the NUL and the bytes after
    // it, which a constructor from a C string would cut off at.
    const std::string injected[] = {"x\r\nDELE /home/alice/keep.txt", "x\nDELE keep.txt",
                                    "x\rDELE keep.txt", std::string("keep.txt\0.bin", 13)};
    FtpListing listing;
    for (const std::string& name : injected) {
        EXPECT_FALSE(transport.OpenFile(name, FtpFileMode::Read));
        EXPECT_FALSE(transport.OpenFile(name, FtpFileMode::Write));
        EXPECT_FALSE(transport.ListFolder(name, listing));
        EXPECT_FALSE(transport.SetCurrentDirectory(name));
        EXPECT_FALSE(transport.CreateDirectory(name));
        EXPECT_FALSE(transport.RemoveFile(name));
        EXPECT_FALSE(transport.RenameFile("keep.txt", name));
        EXPECT_FALSE(transport.RenameFile(name, "other.txt"));
        EXPECT_FALSE(transport.ConfirmsFile(name));
        // Each request with such a name fails with an error that says "line break", the NUL case
        // included.
        EXPECT_NE(transport.GetErrorText().find("line break"), std::string::npos);
    }
    // No command at all was sent for any of the names.
    EXPECT_EQ(TraceCount("> "), commands);
    EXPECT_EQ(ReadTextFile(server.UserHome() / "keep.txt"), "keep");
}

TEST_F(CurlFtpTransportTest, HostileListingNamesAreDroppedAndReported)
{
    for (const bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        FtpServerOptions options;
        options.mlsd = mlsd;
        options.fault = FtpFault::HostileNames;
        FtpServerFixture& server = StartServer(options);
        WriteTextFile(server.UserHome() / "real.txt", "real");
        CCurlFtpTransport& transport = Connected();
        FtpListing listing;
        ASSERT_TRUE(transport.ListFolder(".", listing)) << transport.GetErrorText();
        ASSERT_FALSE(listing.entries.empty());
        // The one real file is listed first, with its full path below the home.
        EXPECT_EQ(listing.entries[0].fullPath, "/home/alice/real.txt");
        // A "." or ".." in MLSD that is no cdir or pdir fact is reported. LIST goes with "-a", under
        // which servers list the folder itself and its parent by those names: no entries, no skips.
        std::vector<std::string> dropped = {"../escape.txt", "sub/inner.txt", "back\\slash.txt", ".", "..", ""};
        if (!mlsd)
            dropped = {"../escape.txt", "sub/inner.txt", "back\\slash.txt", ""};
        EXPECT_EQ(listing.dropped, dropped);
        // libcurl reads listings in ASCII mode and turns a bare CR into a line end, so the name
        // with a CR arrives cut in two: a phantom "cr" the server will not know, and a line that
        // is no entry. No entry ever carries the CR.
        for (const FolderEntry& entry : listing.entries)
            EXPECT_EQ(entry.name.find_first_of("\r\n"), std::string::npos);
        // At most the real file and the phantom "cr".
        EXPECT_LE(listing.entries.size(), 2u);
        m_transports.clear();
    }
}

// A server that goes silent after the login must make Connect fail within 20 seconds, leaving the
// transport unconnected and with an error text.
TEST_F(CurlFtpTransportTest, ASilentServerFailsWithinTheTimeOuts)
{
    FtpServerOptions options;
    options.fault = FtpFault::SilentAfterLogin;
    StartServer(options);
    CCurlFtpTransport& transport = NewTransport(kFast);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(transport.Connect(Login()));
    EXPECT_LT(SecondsSince(start), 20.0);
    EXPECT_FALSE(transport.IsConnected());
    EXPECT_FALSE(transport.GetErrorText().empty());
}

TEST_F(CurlFtpTransportTest, AStalledDataConnectionFailsWithinTheTimeOuts)
{
    FtpServerOptions options;
    options.fault = FtpFault::StallMidTransfer;
    // The server stalls after 65536 bytes of data.
    options.faultAfterBytes = 65536;
    FtpServerFixture& server = StartServer(options);
    WriteTextFile(server.UserHome() / "big.bin", RandomBytes(1024 * 1024, 9));
    CCurlFtpTransport& transport = Connected(kFast);

    const auto start = std::chrono::steady_clock::now();
    std::string back;
    EXPECT_FALSE(Download(transport, "big.bin", back, 32768));
    // Only the bytes before the stall arrived.
    EXPECT_LT(back.size(), 1024u * 1024u);
    EXPECT_FALSE(transport.GetErrorText().empty());

    // An upload into a server that stops reading backs up until the stall time ends it.
    ASSERT_TRUE(transport.OpenFile("up.bin", FtpFileMode::Write)) << transport.GetErrorText();
    const std::string block = RandomBytes(1024 * 1024, 10);
    bool failed = false;
    // Up to 512 writes of 1 MiB; the loop stops at the first failed write.
    for (int i = 0; i < 512 && !failed; ++i)
        failed = !transport.WriteFile(block.data(), block.size());
    // If every write was taken, the failure must come at CloseFile.
    if (!failed)
        failed = !transport.CloseFile();
    EXPECT_TRUE(failed);
    // Called again so that no file is left open, whichever way the upload failed.
    transport.CloseFile();
    // 40 seconds covers both the stalled download and the stalled upload.
    EXPECT_LT(SecondsSince(start), 40.0);
}

TEST_F(CurlFtpTransportTest, ADroppedConnectionIsAnErrorNeverASuccess)
{
    FtpServerOptions options;
    options.fault = FtpFault::DropMidTransfer;
    // The server drops the connection after 100000 bytes of data.
    options.faultAfterBytes = 100000;
    FtpServerFixture& server = StartServer(options);
    const std::string data = RandomBytes(1024 * 1024, 11);
    WriteTextFile(server.UserHome() / "big.bin", data);
    CCurlFtpTransport& transport = Connected(kFast);

    std::string back;
    EXPECT_FALSE(Download(transport, "big.bin", back, 32768));
    // Fewer bytes than the file arrived, and the download reports failure rather than success.
    EXPECT_LT(back.size(), data.size());
    EXPECT_FALSE(transport.GetErrorText().empty());

    // The transport connects anew for the next request; that upload is dropped as well.
    EXPECT_FALSE(Upload(transport, "up.bin", data, 32768));
    EXPECT_FALSE(transport.GetErrorText().empty());
}

// A refused data connection fails a download, an upload and a listing alike, each with the
// server's 425 reply.
TEST_F(CurlFtpTransportTest, ARefusedDataConnectionFails)
{
    FtpServerOptions options;
    options.fault = FtpFault::RefuseData;
    FtpServerFixture& server = StartServer(options);
    WriteTextFile(server.UserHome() / "a.txt", "a");
    CCurlFtpTransport& transport = Connected(kFast);

    EXPECT_FALSE(transport.OpenFile("a.txt", FtpFileMode::Read));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "425 ") << transport.GetErrorText();
    EXPECT_FALSE(transport.OpenFile("b.txt", FtpFileMode::Write));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "425 ") << transport.GetErrorText();
    FtpListing listing;
    EXPECT_FALSE(transport.ListFolder(".", listing));
    EXPECT_EQ(transport.GetErrorText().substr(0, 4), "425 ") << transport.GetErrorText();
}

TEST_F(CurlFtpTransportTest, NoPasswordInTheTraceErrorsOrReplies)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "a.txt", "abc");
    CCurlFtpTransport& transport = Connected();
    std::string back;
    ASSERT_TRUE(Download(transport, "a.txt", back, 10));
    ASSERT_TRUE(Upload(transport, "b.txt", "xyz", 10));
    EXPECT_FALSE(transport.OpenFile("missing", FtpFileMode::Read));

    // A second transport whose login is refused; it still sends PASS, so its trace line is checked
    // too.
    CCurlFtpTransport& refused = NewTransport();
    CFtpLoginInfo login = Login();
    login.SetLoginName("nobody");
    EXPECT_FALSE(refused.Connect(login));

    // The trace saw the login: the command is there, its argument is not.
    EXPECT_EQ(TraceCount("> PASS ****"), 2u);
    // No other PASS line exists, so none was traced with its argument.
    EXPECT_EQ(TraceCount("> PASS"), 2u);
    // The first login succeeded, so a password was really sent.
    EXPECT_GT(TraceCount("< 230"), 0u);
    // TearDown searches every trace line, error text and reply for the password.
}
