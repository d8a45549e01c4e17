// FTP transfers end to end through the runner, against real pyftpdlib servers: round trips read
// back byte for byte, faults of the server, hostile listings, archives made from a site, and the
// log of a manual run.

#include "engine/ftp/CurlFtpTransport.h"
#include "engine/ftp/FtpClient.h"
#include "engine/ftp/FtpNode.h"
#include "engine/ftp/FtpSource.h"
#include "engine/ftp/FtpTransportFactory.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "platform/text/StrUtil.h"
#include "tests/engine/ftp/FtpTransferFixture.h"
#include "tests/engine/job/JobTrees.h"
#include "support/FuseDisk.h"
#include "support/RecordingTree.h"
#include "tests/engine/zip/ZipReaders.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace {

// Sizes around the copy block of 51200 bytes, up to 2 1/3 blocks, and names with blanks, "#",
// "%" and UTF-8.
const std::vector<std::pair<std::string, size_t>> kTreeFiles = {
    {"empty.bin", 0},
    {"one.bin", 1},
    {"a b/block - 1.bin", 51199},
    {"a b/block.bin", 51200},
    {"a b/block + 1.bin", 51201},
    {"#hash%25/x y#1%2.bin", 119467},
    {"\xc3\xbc \xc3\xb1/\xc3\x9c" "ber 100%.bin", 7},
};

void MakeTree(const fs::path& folder)
{
    unsigned seed = 1;
    for (const auto& [name, size] : kTreeFiles)
        WriteTextFile(folder / name, Bytes(size, seed++));
}

// Local folder to FTP and back, in passive and in active mode: every file reads back as it was,
// on the server and after the download.
TEST_P(FtpTransferOnServersTest, RoundTripsKeepEveryByte)
{
    FtpServerFixture& server = StartKindOfServer();
    MakeTree(LocalPath("rt"));
    WriteTextFile(LocalPath("big/big.bin"), Bytes(20 * 1024 * 1024, 99));
    for (const int passive : {1, 0}) {
        const std::string mode = passive ? "passive" : "active";
        RunState::ResetForRun();
        m_trace.clear();
        fs::create_directories(LocalPath("down-" + mode));
        Run({Operation(Point(CTansPoint::kFolder, Local("rt/")), Site(server, server.OnServer("/up-" + mode + "/"), passive)),
            Operation(Point(CTansPoint::kFile, Local("big/big.bin")), Site(server, server.OnServer("/up-" + mode + "/"), passive)),
            Operation(Site(server, server.OnServer("/up-" + mode + "/"), passive), Point(CTansPoint::kFolder, Local("down-" + mode + "/")))});
        EXPECT_EQ(RunState::ErrorCount, 0) << mode;
        EXPECT_EQ(RunState::ProcessedCount, 2 * int(kTreeFiles.size() + 1)) << mode;
        EXPECT_EQ(TraceCount(passive ? "> EPSV" : "> EPRT") > 0, true) << mode;
        for (const auto& [name, size] : kTreeFiles) {
            const fs::path original = LocalPath("rt") / name;
            EXPECT_TRUE(SameBytes(original, server.Root() / ("up-" + mode) / "rt" / name)) << mode << " " << name;
            EXPECT_TRUE(SameBytes(original, LocalPath("down-" + mode) / ("up-" + mode) / "rt" / name))
                << mode << " " << name;
        }
        EXPECT_TRUE(SameBytes(LocalPath("big/big.bin"), server.Root() / ("up-" + mode) / "big.bin")) << mode;
        EXPECT_TRUE(SameBytes(LocalPath("big/big.bin"), LocalPath("down-" + mode) / ("up-" + mode) / "big.bin"))
            << mode;
    }
    // No temporary file stays anywhere.
    for (const std::string& name : Tree(server.Root()))
        EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
    for (const std::string& name : Tree(m_dir.Path()))
        EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
}

// What a server fault does to one file moved each way: the error is reported with its code, the
// file is not counted, the file that was there stays as it was, nothing partial is left behind,
// and the transfer order ends as the code says.
TEST_F(FtpTransferTest, ServerFaultsNeverPassForSuccess)
{
    struct Case {
        const char* name;
        FtpFault fault;
        bool upload;
        int code;
        const char* error; // the start of the error's text
        int finished;      // how the transfer order ends
    };
    const Case cases[] = {
        {"dropped upload", FtpFault::DropMidTransfer, true, kErrWriteAccess,
            "Write access error:  Fail to write Ftp file: /in/data/big.bin", CDBTransOrderObj::StatusFail},
        {"dropped download", FtpFault::DropMidTransfer, false, kErrReadAccess,
            "Read access error:  Fail to read Ftp file: /pub/big.bin", CDBTransOrderObj::StatusFail},
        {"stalled upload", FtpFault::StallMidTransfer, true, kErrWriteAccess,
            "Write access error:  Fail to write Ftp file: /in/data/big.bin", CDBTransOrderObj::StatusFail},
        {"stalled download", FtpFault::StallMidTransfer, false, kErrReadAccess,
            "Read access error:  Fail to read Ftp file: /pub/big.bin", CDBTransOrderObj::StatusFail},
        {"refused upload", FtpFault::RefuseData, true, kErrWriteAccess,
            "Write access error:  Fail to open Ftp file for write: /in/data/big.bin (425", CDBTransOrderObj::StatusFail},
        {"refused listing", FtpFault::RefuseData, false, kErrReadAccess, "Read access error:  Cannot list folder: /pub",
            CDBTransOrderObj::StatusFail},
        {"silent server", FtpFault::SilentAfterLogin, true, kErrFtp, "Ftp error:  Ftp Error: ", CDBTransOrderObj::StatusFail},
    };
    const std::string content = Bytes(2 * 1024 * 1024, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpServerOptions options;
        options.fault = c.fault;
        options.faultAfterBytes = 65536;
        m_servers.clear();
        FtpServerFixture& server = StartServer(options);
        TempDir local;
        WriteTextFile(local.Path() / "data" / "big.bin", content);
        WriteTextFile(server.Root() / "in" / "data" / "big.bin", "the old remote file");
        WriteTextFile(server.Root() / "pub" / "big.bin", content);
        WriteTextFile(local.Path() / "down" / "pub" / "big.bin", "the old local file");

        CRecordingEngine engine;
        engine.AddTransOrder(c.upload
                ? Operation(Point(CTansPoint::kFolder, local.Str() + "/data/"), Site(server, "/in/"))
                : Operation(Site(server, "/pub/"), Point(CTansPoint::kFolder, local.Str() + "/down/")));
        m_bus.lines.clear();
        m_bus.records.clear();
        CMover runner(&engine);
        runner.RunTransOrders();
        RunState::UnbindEngine(&engine);

        const Lines errors = RecordsStartingWith("ERROR");
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].rfind(std::string("ERROR Sys ERROR: | ") + c.error, 0), 0u) << errors[0];
        EXPECT_EQ(RunState::LastErrorCode, c.code);
        EXPECT_EQ(RunState::ProcessedCount, 0);
        EXPECT_EQ(engine.finished, Lines{"1 " + std::to_string(c.finished)});
        EXPECT_EQ(ReadTextFile(server.Root() / "in" / "data" / "big.bin"), "the old remote file");
        EXPECT_EQ(ReadTextFile(local.Path() / "down" / "pub" / "big.bin"), "the old local file");
        EXPECT_EQ(FolderEntries(server.Root() / "in" / "data"), Lines{"big.bin"});
        EXPECT_EQ(FolderEntries(local.Path() / "down" / "pub"), Lines{"big.bin"});
        for (const std::string& row : engine.rows)
            EXPECT_FALSE(HoldsPassword(row)) << row;
    }
}

// libcurl with the fixture's short time-outs that kills the server once an upload has sent that
// many bytes, as when the server's machine dies in the middle of a file.
class ServerKillingTransport : public quillon::CCurlFtpTransport {
public:
    ServerKillingTransport(FtpServerFixture* server, size_t after)
        : CCurlFtpTransport(quillon::FtpTimeouts{2000, 1, 1}), m_pServer(server), m_after(after)
    {
    }
    bool WriteFile(const void* data, size_t size) override
    {
        if (m_pServer && m_sent >= m_after) {
            m_pServer->Kill();
            m_pServer = nullptr;
        }
        m_sent += size;
        return CCurlFtpTransport::WriteFile(data, size);
    }

private:
    FtpServerFixture* m_pServer;
    size_t m_after;
    size_t m_sent = 0;
};

// libcurl with the fixture's short time-outs and its trace that asks the run to stop once an upload
// has sent that many bytes, as the user's Stop while a large file goes up.
class StoppingTransport : public quillon::CCurlFtpTransport {
public:
    explicit StoppingTransport(size_t after) : CCurlFtpTransport(quillon::FtpTimeouts{2000, 1, 1}), m_after(after) {}
    bool WriteFile(const void* data, size_t size) override
    {
        m_sent += size;
        if (m_sent >= m_after)
            RunState::StopRequested.store(true);
        return CCurlFtpTransport::WriteFile(data, size);
    }

private:
    size_t m_after;
    size_t m_sent = 0;
};

// A new file whose upload is cut off leaves nothing under its name, whether the server dies or
// drops the connections: the part sent went to a temporary name.
TEST_P(FtpTransferOnServersTest, ACutOffUploadOfANewFileLeavesNothingUnderItsName)
{
    static constexpr size_t kCutAfter = 1536 * 1024;
    struct Case {
        const char* name;
        bool killed; // else the server drops both connections
    };
    std::vector<Case> cases = {{"server killed", true}};
    if (GetParam() == FtpServerKind::Pyftpdlib)
        cases.push_back({"connections dropped", false});
    WriteTextFile(LocalPath("data/big.bin"), Bytes(6 * 1024 * 1024, 11));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpServerOptions options;
        options.kind = GetParam();
        if (!c.killed) {
            options.fault = FtpFault::DropMidTransfer;
            options.faultAfterBytes = kCutAfter;
        }
        m_servers.clear();
        FtpServerFixture& server = StartServer(options);
        fs::create_directories(server.Root() / "in");
        if (c.killed) {
            quillon::SetFtpTransportFactoryForTesting(
                [&server] { return std::make_unique<ServerKillingTransport>(&server, kCutAfter); });
        }
        RunState::ResetForRun();
        Run({Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, server.OnServer("/in/")))});
        InstallFastTransports();

        EXPECT_EQ(RunState::ProcessedCount, 0);
        EXPECT_GE(RunState::ErrorCount, 1);
        EXPECT_FALSE(fs::exists(server.Root() / "in" / "data" / "big.bin"))
            << fs::file_size(server.Root() / "in" / "data" / "big.bin") << " bytes under the final name";
    }
}

// A server that will not rename files still gets every file, straight to its name, and the log
// says so once, with what a cut-off upload does there.
TEST_F(FtpTransferTest, AServerThatRefusesRenamesGetsDirectUploadsSaidOnce)
{
    FtpServerOptions options;
    options.fault = FtpFault::RefuseRename;
    FtpServerFixture& server = StartServer(options);
    WriteTextFile(LocalPath("data/a.bin"), Bytes(70000, 1));
    WriteTextFile(LocalPath("data/b.bin"), Bytes(5, 2));
    WriteTextFile(LocalPath("data/sub/c.bin"), Bytes(1000, 3));
    WriteTextFile(server.Root() / "in" / "data" / "b.bin", "the old remote file");
    Run({Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, "/in/"))});

    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::ProcessedCount, 3);
    for (const char* name : {"a.bin", "b.bin", "sub/c.bin"})
        EXPECT_TRUE(SameBytes(LocalPath("data") / name, server.Root() / "in" / "data" / name)) << name;
    EXPECT_EQ(Tree(server.Root() / "in" / "data"), (Lines{"a.bin", "b.bin", "sub", "sub/c.bin"}));
    int said = 0;
    for (const std::string& record : Records())
        said += record.find("The server does not rename files") != std::string::npos;
    EXPECT_EQ(said, 1);
    const std::string note = "The server does not rename files: uploads to /in/data/ go straight to their names, "
                             "over any file there, and one cut off is removed again, with the file it was replacing "
                             "(502 Command not implemented.)";
    EXPECT_NE(ReadLog().find(note), std::string::npos) << ReadLog();

    // As the log says: a Stop once 1 MiB of a.bin went over it leaves no a.bin.
    RunState::ResetForRun();
    WriteTextFile(LocalPath("data/a.bin"), Bytes(4 << 20, 4));
    quillon::SetFtpTransportFactoryForTesting([] { return std::make_unique<StoppingTransport>(1 << 20); });
    Run({Operation(Point(CTansPoint::kFile, Local("data/a.bin")), Site(server, "/in/data/"))});
    EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
    EXPECT_EQ(Tree(server.Root() / "in" / "data"), (Lines{"b.bin", "sub", "sub/c.bin"}));
}

// A cut download does not end the run: the next file of the site comes down through a new
// connection.
TEST_F(FtpTransferTest, TheRunGoesOnAfterACutDownload)
{
    FtpServerOptions options;
    options.fault = FtpFault::DropMidTransfer;
    FtpServerFixture& server = StartServer(options);
    WriteTextFile(server.Root() / "pub" / "a-big.bin", Bytes(300000, 3));
    WriteTextFile(server.Root() / "pub" / "b-small.txt", "small");
    fs::create_directories(LocalPath("down"));
    Run({Operation(Site(server, "/pub/"), Point(CTansPoint::kFolder, Local("down/")))});
    EXPECT_EQ(RunState::ErrorCount, 1);
    EXPECT_EQ(RunState::ProcessedCount, 1);
    EXPECT_EQ(ReadTextFile(LocalPath("down/pub/b-small.txt")), "small");
    EXPECT_EQ(FolderEntries(LocalPath("down/pub")), Lines{"b-small.txt"});
}

// A download never writes through a link below the destination: a folder of the site whose place
// holds a link fails each of its files, and the others arrive.
TEST_F(FtpTransferTest, ADownloadIsNeverWrittenThroughALinkBelowTheDestination)
{
    FtpServerFixture& server = StartServer(FtpServerOptions());
    WriteTextFile(server.Root() / "pub" / "sub" / "inner.txt", "inner");
    WriteTextFile(server.Root() / "pub" / "top.txt", "top");
    fs::create_directories(LocalPath("down/pub"));
    fs::create_directories(LocalPath("outside"));
    fs::create_directory_symlink(LocalPath("outside"), LocalPath("down/pub/sub"));
    Run({Operation(Site(server, "/pub/"), Point(CTansPoint::kFolder, Local("down/")))});
    EXPECT_EQ(Tree(LocalPath("outside")), Lines{}) << "written through the link";
    EXPECT_EQ(ReadTextFile(LocalPath("down/pub/top.txt")), "top");
    const Lines errors = RecordsStartingWith("ERROR");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(Records());
    EXPECT_NE(errors[0].find("a link stands where a folder is expected: " + LocalPath("down/pub/sub").string()),
        std::string::npos)
        << errors[0];
}

// A download keeps what the destination held beside the site's files, whatever its name: the
// user's file named like a version of the program's stays, in a folder the run enters more than once.
TEST_F(FtpTransferTest, ADownloadLeavesTheDestinationsOwnFiles)
{
    FtpServerFixture& server = StartServer(FtpServerOptions());
    WriteTextFile(server.Root() / "pub" / "a.txt", "a");
    WriteTextFile(server.Root() / "pub" / "sub" / "inner.txt", "inner");
    WriteTextFile(server.Root() / "pub" / "z.txt", "z");
    WriteTextFile(LocalPath("down/pub/.mine.tmp-saved1"), "the user's");
    Run({Operation(Site(server, "/pub/"), Point(CTansPoint::kFolder, Local("down/")))});
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::ProcessedCount, 3);
    EXPECT_EQ(Tree(LocalPath("down")),
        (Lines{"pub", "pub/.mine.tmp-saved1", "pub/a.txt", "pub/sub", "pub/sub/inner.txt", "pub/z.txt"}));
    EXPECT_EQ(ReadTextFile(LocalPath("down/pub/.mine.tmp-saved1")), "the user's");
}

// Names a hostile server lists never become targets: nothing lands outside the destination, and
// each refused name is reported as skipped.
TEST_F(FtpTransferTest, HostileListedNamesStayOutside)
{
    FtpServerOptions options;
    options.fault = FtpFault::HostileNames;
    FtpServerFixture& server = StartServer(options);
    WriteTextFile(server.Root() / "pub" / "real.txt", "real");
    fs::create_directories(LocalPath("box/down"));
    Run({Operation(Site(server, "/pub/"), Point(CTansPoint::kFolder, Local("box/down/")))});
    EXPECT_EQ(Tree(LocalPath("box")), (Lines{"down", "down/pub", "down/pub/real.txt"}));
    const Lines skipped = RecordsStartingWith("EXCLUDED");
    for (const char* name : {"../escape.txt", "sub/inner.txt", "back\\slash.txt"}) {
        EXPECT_NE(std::find(skipped.begin(), skipped.end(), std::string("EXCLUDED Sys - | Remote name skipped: '") + name + "' in /pub"),
            skipped.end())
            << name;
    }
    EXPECT_EQ(ReadTextFile(LocalPath("box/down/pub/real.txt")), "real");
}

// A site packed into an archive: every file is an entry named from the site's folder, and Info-ZIP
// and Python's zipfile both read the archive back.
TEST_F(FtpTransferTest, ASiteIsPackedIntoAnArchive)
{
    FtpServerFixture& server = StartServer();
    MakeTree(server.Root() / "pub");
    const CZemItem pack = Operation(Site(server, "/pub/"), Point(CTansPoint::kFolder, Local("site.zip")),
        CTansform::kCompress);
    Run({pack});
    ASSERT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::ProcessedCount, int(kTreeFiles.size()));
    EXPECT_EQ(RecordsStartingWith("BEGIN"), Lines{"BEGIN Sys Ftp transfer from: | 127.0.0.1"});
    const CommandResult unzip = UnzipTest(LocalPath("site.zip"));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    std::map<std::string, fs::path> contents;
    for (const auto& [name, size] : kTreeFiles)
        contents[name] = server.Root() / "pub" / name;
    const CommandResult python = PythonZipCheck(LocalPath("site.zip"), "", contents);
    EXPECT_EQ(python.exitCode, 0) << python.output;

    // A download cut in the middle loses the archive rather than leave one without the file.
    FtpServerOptions options;
    options.fault = FtpFault::DropMidTransfer;
    FtpServerFixture& faulty = StartServer(options);
    WriteTextFile(faulty.Root() / "pub" / "big.bin", Bytes(300000, 5));
    RunState::ResetForRun();
    Run({Operation(Site(faulty, "/pub/"), Point(CTansPoint::kFolder, Local("cut.zip")), CTansform::kCompress)});
    EXPECT_GE(RunState::ErrorCount, 1);
    EXPECT_EQ(RunState::ProcessedCount, 0);
    EXPECT_EQ(Tree(m_dir.Path()), (Lines{"site.zip"}));
}

// A manual run of a job Folder -> FTP and one FTP -> Folder: the log's lines in order.
TEST_P(FtpTransferOnServersTest, AManualRunLogsEachStepInOrder)
{
    FtpServerFixture& server = StartKindOfServer();
    WriteTextFile(LocalPath("data/a.txt"), "a");
    fs::create_directories(LocalPath("back"));
    Run({Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, server.OnServer("/in/"))),
        Operation(Site(server, server.OnServer("/in/")), Point(CTansPoint::kFolder, Local("back/")))});
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(ReadTextFile(LocalPath("back/in/data/a.txt")), "a");
    const std::string host = "127.0.0.1";
    const Lines expected = {
        "RUNJOB Sys Transfer | ",
        "BEGIN Sys Ftp transfer to: | " + host,
        "START Ftp Login | 127.0.0.1 ",
        "DONE Ftp Login | 127.0.0.1 , dir:'" + server.HomeOnServer() + "'",
        "START Sys Open media | ",
        "SOURCE Sys  | " + Local("data/a.txt"),
        "DESTINATION Sys  | " + server.OnServer("/in/data/a.txt"),
        "DONE Sys Open media | ",
        "OK Sys + | file " + Local("data/a.txt"),
        "OK Ftp Logoff |  ",
        "END Sys Ftp transfer to: | " + host,
        "STATUS TR:  | Errors: 0, Skipped: 0, Processed: 1, Total: 1\r\n",
        "BEGIN Sys Ftp transfer from: | " + host,
        "START Ftp Login | 127.0.0.1 ",
        "DONE Ftp Login | 127.0.0.1 , dir:'" + server.HomeOnServer() + "'",
        "START Sys Gathering Ftp info | " + host,
        "DONE Sys Gathering Ftp info | , Found 3 elements",
        "START Sys Open media | ",
        "SOURCE Sys  | " + server.OnServer("/in/data/a.txt"),
        "DESTINATION Sys  | " + Local("back/in/data/a.txt"),
        "DONE Sys Open media | ",
        "OK Sys + | file " + server.OnServer("/in/data/a.txt"),
        "OK Ftp Logoff |  ",
        "END Sys Ftp transfer from: | " + host,
        "STATUS TR:  | Errors: 0, Skipped: 0, Processed: 2, Total: 2\r\n",
        "ENDJOB Sys Transfer | ",
        "STATUS TR:  | Errors: 0, Skipped: 0, Processed: 2, Total: 2\r\n",
    };
    EXPECT_EQ(Records(), expected);
    // The log file holds the same lines in the same order.
    const std::string log = ReadLog();
    size_t at = 0;
    for (const char* text : {"Transfer", "Ftp transfer to:", "Login", "Open media", "/in/data/a.txt",
             "Logoff", "Ftp transfer to:", "Ftp transfer from:", "Gathering Ftp info", ", Found 3 elements",
             "Open media", "back/in/data/a.txt", "Logoff", "Ftp transfer from:", "Transfer"}) {
        const size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << "\n" << log;
        at = found + 1;
    }
}

// A single file dropped on a site: it lands in the login's remote folder, and the counts go on
// from the last run.
TEST_P(FtpTransferOnServersTest, UploadFileSendsOneFile)
{
    FtpServerFixture& server = StartKindOfServer();
    WriteTextFile(LocalPath("one.TXT"), "one");
    fs::create_directories(server.Root() / "drop");
    CFtpLoginInfo login = Login(&server);
    login.SetRemotePath(CFtpPath(server.OnServer("/drop/")));
    RunState::ProcessedCount = 5;
    CMover uploader(nullptr);
    EXPECT_TRUE(CMoveTrans::UploadFile(&uploader, Local("one.TXT"), login));
    EXPECT_EQ(ReadTextFile(server.Root() / "drop" / "one.TXT"), "one");
    EXPECT_EQ(RunState::ProcessedCount, 6);
    EXPECT_EQ(RecordsStartingWith("BEGIN"), Lines{"BEGIN Sys Ftp transfer to: | 127.0.0.1"});
}

// A site holding names that start with a dot: every one arrives, nothing is skipped; the browse of
// the site lists them as well.
TEST_P(FtpTransferOnServersTest, DownloadsKeepDotFiles)
{
    FtpServerFixture& server = StartKindOfServer();
    const std::vector<std::string> names = {"visible.txt", ".hidden", ".config/settings", "sub/.profile"};
    for (const std::string& name : names)
        WriteTextFile(server.Root() / "pub" / name, "bytes of " + name);
    fs::create_directories(LocalPath("down"));
    Run({Operation(Site(server, server.OnServer("/pub/")), Point(CTansPoint::kFolder, Local("down/")))});
    EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(Records());
    EXPECT_EQ(RunState::SkippedCount, 0);
    EXPECT_EQ(RunState::ProcessedCount, int(names.size()));
    for (const std::string& name : names)
        EXPECT_EQ(ReadTextFile(LocalPath("down/pub") / name), "bytes of " + name) << name;

    CFtpClient client;
    CFtpLoginInfo login = Login(&server);
    login.SetRemotePath(CFtpPath(server.OnServer("/pub/")));
    ASSERT_TRUE(login.Connect(client)) << client.GetErrorText();
    std::unique_ptr<CFtpNode> root = CFtpNode::CreateSiteRoot(login);
    CRecordingTree tree;
    ASSERT_TRUE(CFtpNode::ExpandFolder(nullptr, root.get(), tree, client.GetConnection()));
    Lines listed;
    for (const CObjNode* child : root->GetChildren())
        listed.push_back(child->GetName());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (Lines{".config", ".hidden", "sub", "visible.txt"}));
}

// Many small files up to the site and down again in one run: every file arrives whole, and the
// log reports each one once, its source, destination and result together.
TEST_P(FtpTransferOnServersTest, ManySmallFilesArriveWholeEachLoggedOnce)
{
    FtpServerFixture& server = StartKindOfServer();
    const int count = 120;
    Lines names;
    for (int i = 0; i < count; ++i) {
        names.push_back(quillon::StrFormat("%s/f%03d", i % 2 ? "odd" : "even", i));
        WriteTextFile(LocalPath("many") / names.back(), Bytes(4096, unsigned(i + 1)));
    }
    fs::create_directories(LocalPath("back"));
    Run({Operation(Point(CTansPoint::kFolder, Local("many/")), Site(server, server.OnServer("/in/"))),
        Operation(Site(server, server.OnServer("/in/")), Point(CTansPoint::kFolder, Local("back/")))});
    EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(RecordsStartingWith("ERROR"));
    EXPECT_EQ(RunState::ProcessedCount, 2 * count);
    for (const std::string& name : names) {
        EXPECT_TRUE(SameBytes(LocalPath("many") / name, server.Root() / "in" / "many" / name)) << name;
        EXPECT_TRUE(SameBytes(LocalPath("many") / name, LocalPath("back/in/many") / name)) << name;
    }
    // Each file's lines come together, and the files in the order they were sent.
    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        const std::string from = upload ? Local("many/") : server.OnServer("/in/many/");
        const std::string to = upload ? server.OnServer("/in/many/") : Local("back/in/many/");
        Lines files;
        const Lines records = Records();
        for (size_t at = 0; at < records.size(); ++at) {
            if (records[at].rfind("SOURCE Sys  | " + from, 0) != 0)
                continue;
            const std::string name = records[at].substr(std::string("SOURCE Sys  | ").size() + from.size());
            ASSERT_LT(at + 3, records.size());
            EXPECT_EQ(records[at + 1], "DESTINATION Sys  | " + to + name);
            EXPECT_EQ(records[at + 2], "DONE Sys Open media | ");
            EXPECT_EQ(records[at + 3], "OK Sys + | file " + from + name);
            files.push_back(name);
        }
        // Each file once.
        std::sort(files.begin(), files.end());
        Lines all = names;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(files, all);
    }
}

// Names near the 255 bytes a file system allows: ASCII of 239 and 255 bytes, and 80 CJK
// characters (240 bytes of UTF-8).
Lines LongNames()
{
    std::string cjk;
    for (int i = 0; i < 80; ++i)
        cjk += "\xe6\xbc\xa2";
    return {std::string(235, 'a') + ".txt", std::string(251, 'b') + ".bin", cjk};
}

// The uploads of a run whose STOR names hold the text.
size_t StoredNamesHolding(const Lines& trace, const std::string& text)
{
    return size_t(std::count_if(trace.begin(), trace.end(), [&](const std::string& line) {
        return line.rfind("> STOR ", 0) == 0 && line.find(text) != std::string::npos;
    }));
}

// Files whose names a server takes, up to its file system's 255 bytes, upload new and replaced:
// the temporary names beside them fit too, and the server is asked once a run whether it renames.
TEST_P(FtpTransferOnServersTest, NamesUpTo255BytesUploadNewAndReplaced)
{
    FtpServerFixture& server = StartKindOfServer();
    const Lines names = LongNames();
    for (const char* round : {"new", "replaced"}) {
        SCOPED_TRACE(round);
        RunState::ResetForRun();
        m_trace.clear();
        for (size_t i = 0; i < names.size(); ++i)
            WriteTextFile(LocalPath("data") / names[i], std::string(round) + " " + std::to_string(i));
        Run({Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, server.OnServer("/in/")))});
        EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(RecordsStartingWith("ERROR"));
        EXPECT_EQ(RunState::ProcessedCount, int(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(ReadTextFile(server.Root() / "in" / "data" / names[i]), std::string(round) + " " + std::to_string(i))
                << names[i].size() << " bytes";
        Lines sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Tree(server.Root() / "in" / "data"), sorted);
        EXPECT_EQ(StoredNamesHolding(m_trace, ".probe-"), 1u);
        EXPECT_EQ(StoredNamesHolding(m_trace, ".part-"), names.size());
    }
}

// A server whose file system allows names of 143 bytes (as eCryptfs does) refuses the temporary
// name of a name it takes itself: that file goes through the shortest temporary name instead, new
// and replaced, never straight to its own name, and the log says so once a run; a short name goes
// through its usual temporary name, and a name the server refuses itself fails.
TEST_F(FtpTransferTest, ANameTheServerTakesGoesThroughAShortTemporaryNameWhereItsOwnIsTooLong)
{
    FtpServerOptions options;
    options.nameMax = 143;
    FtpServerFixture& server = StartServer(options);
    std::string cjk;
    for (int i = 0; i < 47; ++i)
        cjk += "\xe6\xbc\xa2";
    const Lines names = {"short.txt", std::string(136, 'a') + ".txt", cjk};
    const std::string over = std::string(140, 'o') + ".txt";
    for (const char* round : {"new", "replaced"}) {
        SCOPED_TRACE(round);
        RunState::ResetForRun();
        m_trace.clear();
        const size_t said = ReadLog().size();
        for (size_t i = 0; i < names.size(); ++i)
            WriteTextFile(LocalPath("data") / names[i], std::string(round) + " " + std::to_string(i));
        WriteTextFile(LocalPath("over") / over, round);
        Run({Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, "/in/")),
            Operation(Point(CTansPoint::kFolder, Local("over/")), Site(server, "/in/"))});
        EXPECT_EQ(RunState::ProcessedCount, int(names.size()));
        EXPECT_EQ(RunState::ErrorCount, 1);
        EXPECT_EQ(RunState::LastErrorCode, kErrWriteAccess);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(ReadTextFile(server.Root() / "in" / "data" / names[i]), std::string(round) + " " + std::to_string(i))
                << names[i];
        Lines sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Tree(server.Root() / "in" / "data"), sorted);
        const fs::path refused = server.Root() / "in" / "over";
        EXPECT_TRUE(!fs::exists(refused) || Tree(refused).empty());
        EXPECT_EQ(StoredNamesHolding(m_trace, ".short.txt.part-"), 1u);
        for (const std::string& name : names)
            EXPECT_EQ(StoredNamesHolding(m_trace, "/" + name), 0u) << name << " was written straight";
        const std::string log = ReadLog().substr(said);
        size_t count = 0;
        for (size_t at = log.find("The server refuses temporary names longer than the files' own"); at != std::string::npos;
             at = log.find("The server refuses temporary names longer than the files' own", at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << log;
        EXPECT_NE(log.find("those go through the shortest temporary name instead (the first: /in/data/" + names[1]
                      + ") (550 File name too long.)"),
            std::string::npos)
            << log;
    }
}

// A folder the server's account may not make files in (0555) holding a writable report.txt: the
// upload over it is refused under every temporary name, which is that file's error, and the old
// file stays whole (a Stop once 1 MiB is sent would cut an upload straight to its name short in
// it, and the part could not even be removed); a new file there is refused too, the log blames no
// name's length, and the run goes on with the other folders.
TEST_P(FtpTransferOnServersTest, AFolderTheServerMayNotMakeFilesInKeepsItsOldFileWhole)
{
    FtpServerOptions options;
    options.kind = GetParam();
    options.permissionsBind = true;
    FtpServerFixture& server = StartServer(options);
    const fs::path locked = server.Root() / "in" / "data";
    WriteTextFile(locked / "report.txt", "the old report");
    fs::permissions(locked / "report.txt", fs::perms(0666));
    fs::permissions(locked, fs::perms(0555));
    WriteTextFile(LocalPath("data/report.txt"), Bytes(8 << 20, 5));
    WriteTextFile(LocalPath("one/new.txt"), "new");
    WriteTextFile(LocalPath("more/more.txt"), "more");
    quillon::SetFtpTransportFactoryForTesting([this] {
        auto transport = std::make_unique<StoppingTransport>(1 << 20);
        transport->SetTrace([this](const std::string& line) { m_trace.push_back(line); });
        return transport;
    });
    Run({Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, server.OnServer("/in/"))),
        Operation(Point(CTansPoint::kFile, Local("one/new.txt")), Site(server, server.OnServer("/in/data/"))),
        Operation(Point(CTansPoint::kFolder, Local("more/")), Site(server, server.OnServer("/in/")))});
    fs::permissions(locked, fs::perms(0755));

    EXPECT_TRUE(ReadTextFile(locked / "report.txt") == "the old report")
        << "report.txt holds " << fs::file_size(locked / "report.txt") << " bytes";
    EXPECT_EQ(FolderEntries(locked), Lines{"report.txt"});
    EXPECT_EQ(ReadTextFile(server.Root() / "in" / "more" / "more.txt"), "more");
    EXPECT_FALSE(RunState::StopRequested.load()) << "an upload over the old file began";
    EXPECT_EQ(RunState::ProcessedCount, 1);
    const Lines errors = RecordsStartingWith("ERROR");
    ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    const std::string folder = server.OnServer("/in/data/");
    for (const auto& [error, name] : {std::pair{errors[0], "report.txt"}, {errors[1], "new.txt"}}) {
        EXPECT_EQ(error.rfind("ERROR Sys ERROR: | Copy file error:  Fail to open Ftp file for write: " + folder + name
                      + " (55", 0),
            0u)
            << error;
    }
    EXPECT_EQ(ReadLog().find("The server refuses temporary names"), std::string::npos) << ReadLog();
}

// A server that refuses every hidden name, as some refuse hidden files: a new file goes straight to
// its name, which the log says once; a file it holds is never written over but is that file's
// error, its old version whole; and a new file cut off by a Stop leaves nothing under its name, nor
// the folder the run made for it.
TEST_F(FtpTransferTest, WhereEveryTemporaryNameIsRefusedOnlyANewFileGoesStraightToItsName)
{
    FtpServerOptions options;
    options.refuseHiddenNames = true;
    FtpServerFixture& server = StartServer(options);
    WriteTextFile(server.Root() / "in" / "up" / "kept.txt", "the old kept");
    WriteTextFile(LocalPath("up/kept.txt"), "new kept");
    WriteTextFile(LocalPath("up/fresh.txt"), "fresh");
    WriteTextFile(LocalPath("up/sub/deeper.txt"), "deeper");
    Run({Operation(Point(CTansPoint::kFolder, Local("up/")), Site(server, "/in/"))});
    EXPECT_EQ(ReadTextFile(server.Root() / "in" / "up" / "kept.txt"), "the old kept");
    EXPECT_EQ(ReadTextFile(server.Root() / "in" / "up" / "fresh.txt"), "fresh");
    EXPECT_EQ(ReadTextFile(server.Root() / "in" / "up" / "sub" / "deeper.txt"), "deeper");
    EXPECT_EQ(Tree(server.Root() / "in" / "up"), (Lines{"fresh.txt", "kept.txt", "sub", "sub/deeper.txt"}));
    EXPECT_EQ(RunState::ProcessedCount, 2);
    EXPECT_EQ(RecordsStartingWith("ERROR"),
        Lines{"ERROR Sys ERROR: | Copy file error:  Fail to open Ftp file for write: /in/up/kept.txt (550 Operation not "
              "permitted.)"});
    const std::string log = ReadLog();
    const std::string said = "The server refuses the temporary names of uploads: new files go straight to their names";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << log;

    RunState::ResetForRun();
    WriteTextFile(LocalPath("big/huge.bin"), Bytes(4 << 20, 9));
    quillon::SetFtpTransportFactoryForTesting([] { return std::make_unique<StoppingTransport>(1 << 20); });
    Run({Operation(Point(CTansPoint::kFolder, Local("big/")), Site(server, "/in/"))});
    EXPECT_TRUE(RunState::StopRequested.load());
    EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
    // Nor the folder the run made for it.
    EXPECT_EQ(Tree(server.Root() / "in"), (Lines{"up", "up/fresh.txt", "up/kept.txt", "up/sub", "up/sub/deeper.txt"}));
}

// StoppingTransport that, before the first file it opens for writing, puts a file on the server's
// disk as another client would: after the run has listed the folder.
class LateFileTransport : public StoppingTransport {
public:
    LateFileTransport(size_t after, std::optional<fs::path>* late) : StoppingTransport(after), m_pLate(late) {}
    bool OpenFile(const std::string& path, quillon::FtpFileMode mode) override
    {
        if (mode == quillon::FtpFileMode::Write && m_pLate->has_value()) {
            WriteTextFile(**m_pLate, "the old data");
            m_pLate->reset();
        }
        return StoppingTransport::OpenFile(path, mode);
    }

private:
    std::optional<fs::path>* m_pLate;
};

// A Stop during the upload of the first file of a folder the run made on the server: the folders
// the run made for it, left empty, go again, innermost first, up to the remote folder itself when
// the run made that too. A folder that was there before stays, empty or not, and so does a new
// folder that already got a whole file, with that file, or one where another client put a file
// meanwhile, with the folders around it. Nothing of the cut-off file stays.
TEST_P(FtpTransferOnServersTest, AStopBeforeAnyFileLandsLeavesNoEmptyFolderTheRunMade)
{
    FtpServerFixture& server = StartKindOfServer();
    struct Case {
        const char* what;
        const char* remote;             // the remote folder, below the server's top folder
        std::vector<std::string> whole; // below data/: small files that land before the stop
        const char* cut;                // below data/: the file whose upload the stop cuts off
        const char* meanwhile;          // below in/: a file another client puts there during the upload
        Lines tree;                     // below in/ afterwards
    };
    const Lines before = {"data", "data/old", "data/old/empty before", "data/old/x.txt"};
    const auto with = [&before](const Lines& more) {
        Lines tree = before;
        tree.insert(tree.end(), more.begin(), more.end());
        std::sort(tree.begin(), tree.end());
        return tree;
    };
    const Case cases[] = {
        {"new folders", "/in/", {}, "new/sub/cut.bin", nullptr, before},
        {"a new remote folder", "/in/fresh/", {}, "new/cut.bin", nullptr, before},
        {"an empty folder there before", "/in/", {}, "old/empty before/cut.bin", nullptr, before},
        {"a new folder with a whole file", "/in/", {"new/a.txt"}, "new/sub/cut.bin", nullptr,
            with({"data/new", "data/new/a.txt"})},
        {"another client's file meanwhile", "/in/", {}, "new/sub/cut.bin", "data/new/sub/other.txt",
            with({"data/new", "data/new/sub", "data/new/sub/other.txt"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(server.Root() / "in", ignored);
        fs::remove_all(LocalPath("data"), ignored);
        WriteTextFile(server.Root() / "in" / "data" / "old" / "x.txt", "x");
        fs::create_directories(server.Root() / "in" / "data" / "old" / "empty before");
        for (const std::string& name : c.whole)
            WriteTextFile(LocalPath("data") / name, "whole " + name);
        WriteTextFile(LocalPath("data") / c.cut, Bytes(4 << 20, 3));
        std::optional<fs::path> meanwhile;
        if (c.meanwhile)
            meanwhile = server.Root() / "in" / c.meanwhile;
        RunState::ResetForRun();
        quillon::SetFtpTransportFactoryForTesting(
            [&meanwhile] { return std::make_unique<LateFileTransport>(1 << 20, &meanwhile); });
        Run({Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, server.OnServer(c.remote)))});
        InstallFastTransports();

        EXPECT_TRUE(RunState::StopRequested.load()) << "the upload never got 1 MiB far";
        EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
        EXPECT_EQ(RunState::ProcessedCount, int(c.whole.size()));
        EXPECT_EQ(Tree(server.Root() / "in"), c.tree);
        for (const std::string& name : c.whole)
            EXPECT_EQ(ReadTextFile(server.Root() / "in" / "data" / name), "whole " + name);
        EXPECT_FALSE(meanwhile.has_value()) << "no upload began";
    }
}

// Every temporary name refused, and a file of the upload's name on the server that the folder's
// listing does not show as it is spelt: held in other case where the server's storage ignores case
// (its folder on an exFAT disk), or put there after the listing. The upload is that file's
// error and never begins (a Stop after 1 MiB would cut it off and remove what it wrote over): the
// file on the server stays whole. A name held in no case still goes straight to it.
TEST_F(FtpTransferTest, AnUploadGoesStraightOnlyToANameTheServerHoldsInNoCase)
{
    struct Case {
        const char* name;
        std::optional<FuseDisk::Kind> disk;
        const char* held; // on the server
        bool late;        // put there once the folder was listed
    };
    const Case cases[] = {
        {"held in other case on exFAT", FuseDisk::Kind::kExfat, "Data.txt", false},
        {"put there after the listing", std::nullopt, "data.txt", true},
    };
    WriteTextFile(LocalPath("up/data.txt"), Bytes(4 << 20, 7));
    WriteTextFile(LocalPath("up/fresh.txt"), "fresh");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<FuseDisk> disk;
        FtpServerOptions options;
        options.refuseHiddenNames = true;
        if (c.disk) {
            disk.emplace(*c.disk);
            if (!disk->IsMounted()) {
                std::printf("%s: skipped, %s\n", c.name, disk->GetError().c_str());
                continue;
            }
            options.root = disk->Path() / "root";
        }
        RunState::ResetForRun();
        m_bus.lines.clear();
        m_bus.records.clear();
        std::optional<FtpServerFixture> server(std::in_place, options);
        const fs::path folder = server->Root() / "in" / "up";
        fs::create_directories(folder);
        std::optional<fs::path> late;
        if (c.late)
            late = folder / c.held;
        else
            WriteTextFile(folder / c.held, "the old data");
        quillon::SetFtpTransportFactoryForTesting([&late] { return std::make_unique<LateFileTransport>(1 << 20, &late); });
        Run({Operation(Point(CTansPoint::kFolder, Local("up/")), Site(*server, "/in/"))});

        EXPECT_EQ(FolderEntries(folder), (Lines{c.held, "fresh.txt"}));
        EXPECT_EQ(ReadTextFile(folder / c.held), "the old data");
        EXPECT_EQ(ReadTextFile(folder / "fresh.txt"), "fresh");
        EXPECT_FALSE(RunState::StopRequested.load()) << "an upload over " << c.held << " began";
        EXPECT_EQ(RunState::ProcessedCount, 1);
        EXPECT_EQ(RecordsStartingWith("ERROR"),
            Lines{"ERROR Sys ERROR: | Copy file error:  Fail to open Ftp file for write: /in/up/data.txt (550 "
                  "Operation not permitted.)"});
        // The server lets go of its folder before the disk goes.
        server.reset();
    }
}

// FTP destinations of a job file whose remote paths were typed without a closing "/": each names
// the folder the files go into, new or already there, compressed or copied; nothing is written
// onto a file of the folder's name.
TEST_F(FtpTransferTest, ARemoteFolderTypedWithoutASlashHoldsTheFilesOfAJobFile)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(LocalPath("data/a.txt"), "alpha");
    WriteTextFile(LocalPath("data/sub/b.txt"), "beta");
    fs::create_directories(LocalPath("zip"));
    struct Case {
        std::string folder;
        bool exists;
        bool compress;
    };
    const std::vector<Case> cases = {{"Neu Ordner", false, true}, {"Sicherung \xc3\x9c", true, true},
        {"Plain", false, false}, {"Bestand", true, false}};
    SourceChain chain;
    chain.source->DeleteTree();
    for (const Case& c : cases) {
        if (c.exists)
            fs::create_directories(server.Root() / c.folder);
        CZemNode* source = AddNode(chain.job, c.folder, CObjNode::kSource);
        source->GetPoint() = Point(CTansPoint::kFolder, Local("data/"));
        source->GetTransform() = Operation(CTansPoint(), CTansPoint(), c.compress ? CTansform::kCompress : 0).GetTransform();
        AddNode(source, "To", CObjNode::kDestination)->GetPoint() = Site(server, "/" + c.folder);
    }
    chain.root->RegenerateGuids(true);
    const std::string file = Local("Backups.dat");
    std::string error;
    ASSERT_TRUE(chain.root->SaveToFile(file, &error)) << error;
    CZemNode holder;
    NodePtr read(holder.LoadTreeFromFile(file));
    auto* solution = dynamic_cast<CZemNode*>(read.get());
    ASSERT_NE(solution, nullptr);
    CZemItems items;
    solution->CollectItems(items, Local("zip/"));
    ASSERT_GE(items.GetCount(), cases.size());
    CMover(items).RunItems();

    EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(RecordsStartingWith("ERROR"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = server.Root() / c.folder;
        ASSERT_TRUE(fs::is_directory(folder));
        if (!c.compress) {
            EXPECT_EQ(Tree(folder), (Lines{"data", "data/a.txt", "data/sub", "data/sub/b.txt"}));
            EXPECT_EQ(ReadTextFile(folder / "data" / "a.txt"), "alpha");
            EXPECT_EQ(ReadTextFile(folder / "data" / "sub" / "b.txt"), "beta");
            continue;
        }
        const Lines archives = Tree(folder);
        ASSERT_EQ(archives.size(), 1u);
        EXPECT_EQ(fs::path(archives[0]).extension(), ".zip") << archives[0];
        const CommandResult unzip = UnzipTest(folder / archives[0]);
        EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
        EXPECT_NE(unzip.output.find("a.txt"), std::string::npos) << unzip.output;
        EXPECT_NE(unzip.output.find("b.txt"), std::string::npos) << unzip.output;
    }
    Lines top = {"home"};
    for (const Case& c : cases)
        top.push_back(c.folder);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(FolderEntries(server.Root()), top);
}

INSTANTIATE_TEST_SUITE_P(PyftpdlibAndVsftpd, FtpTransferOnServersTest,
    ::testing::Values(FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd),
    [](const auto& info) { return info.param == FtpServerKind::Vsftpd ? "Vsftpd" : "Pyftpdlib"; });

} // namespace
