// The FTP source and FTP file against real pyftpdlib servers: logging in, listing, placing
// uploads, skipping, and two connections at once.

#include "engine/ftp/FtpFile.h"
#include "engine/ftp/FtpSource.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "support/UtcTime.h"
#include "tests/engine/ftp/FtpTransferFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

namespace {

// The attempts of a refused login: five, the second to fifth named in their titles, one code 6
// error that gives the server's reason, a pause of 3000 ms after each, and the run stopped before
// the next operation. The point's own retries and delay do not count.
TEST_F(FtpTransferTest, ARefusedLoginIsTriedFiveTimesThenStopsTheRun)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(LocalPath("data/a.txt"), "a");
    struct Case {
        const char* name;
        int retries;
        int delay;
    };
    for (const Case& c : {Case{"as stored by default", 3, 3000}, Case{"one retry, no delay", 1, 0}}) {
        RunState::ResetForRun();
        m_bus.lines.clear();
        m_pauses.clear();
        CTansPoint site = Site(server, "/in/");
        site.GetLogin().SetPassword("not the password");
        site.GetLogin().SetRetries(c.retries);
        site.GetLogin().SetRetryDelay(c.delay);
        const CZemItem upload = Operation(Point(CTansPoint::kFolder, Local("data/")), site);
        Run({upload, upload});

        const std::string host = "127.0.0.1 ";
        EXPECT_EQ(RecordsStartingWith("START Ftp Login"),
            (Lines{"START Ftp Login | " + host, "START Ftp Login | 127.0.0.1 (Attempt 2 of 5) ",
                "START Ftp Login | 127.0.0.1 (Attempt 3 of 5) ", "START Ftp Login | 127.0.0.1 (Attempt 4 of 5) ",
                "START Ftp Login | 127.0.0.1 (Attempt 5 of 5) "}))
            << c.name;
        const Lines errors = RecordsStartingWith("ERROR");
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].rfind("ERROR Sys ERROR: | Ftp error:  Ftp Error: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("530"), std::string::npos) << errors[0];
        EXPECT_EQ(m_pauses, (std::vector<int>(5, 3000))) << c.name;
        EXPECT_EQ(RunState::LastErrorCode, kErrFtp);
        EXPECT_EQ(RunState::ProcessedCount, 0);
        EXPECT_EQ(m_bus.Only("bar 2 at").size(), 1u) << "the second operation must not run";
        EXPECT_FALSE(fs::exists(server.Root() / "in"));
    }
}

// The pause between attempts is a real 3000 ms when no test replaces it.
TEST_F(FtpTransferTest, TheLoginPauseIsThreeSecondsOfRealTime)
{
    FtpServerFixture& server = StartServer();
    SetFtpLoginPauseForTesting(nullptr);
    CTansPoint site = Site(server, "/pub/");
    site.GetLogin().SetPassword("wrong");
    const CZemItem item = Operation(site, Point(CTansPoint::kFolder, Local("")));
    CFtpSource source(item);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(source.Enumerate());
    const auto spent = std::chrono::steady_clock::now() - before;
    // Five pauses, one after each failed attempt; only a lower bound, since the machine is shared.
    EXPECT_GE(spent, std::chrono::milliseconds(5 * 3000 - 50));
    EXPECT_EQ(RunState::LastErrorCode, kErrFtp);
}

// A remote folder with two files and a sub-folder holding one file: five nodes, five remote files
// listed (the folders among them skipped when put), and the times of the listing in the nodes.
TEST_F(FtpTransferTest, TheWholeRemoteFolderIsListed)
{
    FtpServerFixture& server = StartServer();
    const fs::path pub = server.Root() / "pub";
    WriteTextFile(pub / "a.txt", "a");
    WriteTextFile(pub / "b.bin", "bb");
    WriteTextFile(pub / "sub" / "c.txt", "ccc");
    const time_t when = time_t(UtcSeconds("2022-03-04 05:06:07"));
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (pub / "b.bin").c_str(), times, 0), 0);

    const CZemItem item = Operation(Site(server, "/pub/"), Point(CTansPoint::kFolder, Local("")));
    CFtpSource source(item);
    SetLogDepth(1);
    ASSERT_TRUE(source.Enumerate());
    EXPECT_EQ(GetLogDepth(), 1);
    EXPECT_EQ(RecordsStartingWith("START Sys"), Lines{"START Sys Gathering Ftp info | 127.0.0.1"});
    EXPECT_EQ(RecordsStartingWith("DONE Sys"), Lines{"DONE Sys Gathering Ftp info | , Found 5 elements"});
    EXPECT_NE(ReadLog().find(", Found 5 elements"), std::string::npos);
    ASSERT_EQ(source.GetCount(), 5);
    Lines paths;
    int folders = 0;
    for (CDataFile* file : source) {
        ASSERT_NE(dynamic_cast<CFtpFile*>(file), nullptr);
        if (source.ShouldSkip(file)) {
            ++folders;
            continue;
        }
        paths.push_back(static_cast<CFtpFile*>(file)->GetRemotePath());
        if (paths.back() == "/pub/b.bin") {
            EXPECT_EQ(file->GetSize(), 2u);
            EXPECT_EQ(file->GetLocation().GetFileInfo().lastWriteTime, quillon::FileTimeFromUnix(when, 0));
        }
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (Lines{"/pub/a.txt", "/pub/b.bin", "/pub/sub/c.txt"}));
    EXPECT_EQ(folders, 2);
    EXPECT_EQ(RunState::SkippedCount, 0);
}

// A source folder the server will not list fails the operation: code 8 with the folder and the
// server's reason, and nothing listed. The code lets the run go on with its other operations.
TEST_F(FtpTransferTest, AFolderThatCannotBeListedFailsTheEnumeration)
{
    FtpServerFixture& server = StartServer();
    const CZemItem item = Operation(Site(server, "/missing/"), Point(CTansPoint::kFolder, Local("")));
    CFtpSource source(item);
    EXPECT_FALSE(source.Enumerate());
    const Lines errors = RecordsStartingWith("ERROR");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ERROR Sys ERROR: | Read access error:  Cannot list folder: /missing: 550", 0), 0u)
        << errors[0];
    EXPECT_EQ(RunState::LastErrorCode, kErrReadAccess);
    EXPECT_EQ(source.GetCount(), 0);
}

// Where uploads land: a folder keeps its name under the remote folder, whose missing levels are
// created one by one from the top and whose existing levels are entered, not created; a single
// file adds no level; an extension keeps its case; an excluded extension is skipped once.
TEST_F(FtpTransferTest, UploadsArePlacedUnderTheRemoteFolder)
{
    FtpServerFixture& server = StartServer();
    WriteTextFile(LocalPath("data/a.TXT"), "a");
    WriteTextFile(LocalPath("data/sub/b.txt"), "b");
    WriteTextFile(LocalPath("data/skip.tmp"), "t");
    WriteTextFile(LocalPath("single.txt"), "s");
    fs::create_directories(server.Root() / "have");

    struct Case {
        const char* name;
        CZemItem item;
        Lines created; // the MKD commands sent
        Lines landed;  // below the server's top folder
        int skipped;
    };
    CZemItem filtered = Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, "/in/"));
    filtered.GetTransform().GetFilter().SetExcludeText("tmp");
    const Case cases[] = {
        {"a folder into a missing remote folder", filtered, {"> MKD /in", "> MKD /in/data", "> MKD /in/data/sub"},
            {"have", "in", "in/data", "in/data/a.TXT", "in/data/sub", "in/data/sub/b.txt"}, 1},
        {"a single file into an existing folder",
            Operation(Point(CTansPoint::kFile, Local("single.txt")), Site(server, "/have/")), {},
            {"have", "have/single.txt", "in", "in/data", "in/data/a.TXT", "in/data/sub", "in/data/sub/b.txt"}, 0},
        {"a folder below an existing level",
            Operation(Point(CTansPoint::kFolder, Local("data/sub/")), Site(server, "/have/deep/")),
            {"> MKD /have/deep", "> MKD /have/deep/sub"},
            {"have", "have/deep", "have/deep/sub", "have/deep/sub/b.txt", "have/single.txt", "in", "in/data",
                "in/data/a.TXT", "in/data/sub", "in/data/sub/b.txt"},
            0},
    };
    for (const Case& c : cases) {
        m_trace.clear();
        RunState::ResetForRun();
        Run({c.item});
        EXPECT_EQ(RunState::ErrorCount, 0) << c.name;
        Lines made;
        for (const std::string& line : m_trace) {
            if (line.rfind("> MKD", 0) == 0)
                made.push_back(line);
        }
        EXPECT_EQ(made, c.created) << c.name;
        Lines landed = c.landed;
        landed.insert(landed.end(), {"home", "home/alice"});
        std::sort(landed.begin(), landed.end());
        EXPECT_EQ(Tree(server.Root()), landed) << c.name;
        EXPECT_EQ(RunState::SkippedCount, c.skipped) << c.name;
    }
    EXPECT_EQ(ReadTextFile(server.Root() / "in" / "data" / "a.TXT"), "a");
    EXPECT_EQ(ReadTextFile(server.Root() / "have" / "single.txt"), "s");
}

// Many files in one folder cost no folder command of their own: the folder is entered or made
// once, and a folder this run made is not listed.
TEST_F(FtpTransferTest, AFolderIsEnteredOncePerOperation)
{
    FtpServerFixture& server = StartServer();
    for (int i = 0; i < 12; ++i)
        WriteTextFile(LocalPath("many/f" + std::to_string(i) + ".txt"), std::to_string(i));
    Run({Operation(Point(CTansPoint::kFolder, Local("many/")), Site(server, "/in/"))});
    ASSERT_EQ(RunState::ProcessedCount, 12);
    // The whole folder, then the two levels, each tried before it is made.
    EXPECT_EQ(TraceCount("> CWD"), 3u);
    EXPECT_EQ(TraceCount("> MKD"), 2u);
    EXPECT_EQ(TraceCount("> MLSD"), 0u);
    // Every new file goes to a temporary name and is renamed once whole; before the first, an
    // empty file put, renamed and removed tells that the server renames.
    EXPECT_EQ(TraceCount("> STOR"), 13u);
    EXPECT_EQ(TraceCount("> RNFR"), 13u);
    EXPECT_EQ(TraceCount("> DELE"), 1u);
    EXPECT_EQ(TraceCount("> USER"), 1u);

    // Again, over the files now there: one listing of the folder, and every file replaced by a
    // rename once it is whole.
    m_trace.clear();
    Run({Operation(Point(CTansPoint::kFolder, Local("many/")), Site(server, "/in/"))});
    ASSERT_EQ(RunState::ProcessedCount, 12);
    EXPECT_EQ(TraceCount("> MLSD"), 1u);
    EXPECT_EQ(TraceCount("> MKD"), 0u);
    EXPECT_EQ(TraceCount("> RNFR"), 13u);
    EXPECT_EQ(Tree(server.Root() / "in" / "many").size(), 12u);
}

// Site to site: the from-end lists and reads through its own connection while the to-end writes
// through another, both open at once.
TEST_F(FtpTransferTest, SiteToSiteUsesTwoConnections)
{
    FtpServerFixture& from = StartServer();
    FtpServerFixture& to = StartServer();
    WriteTextFile(from.Root() / "pub" / "a.bin", Bytes(200000, 1));
    WriteTextFile(from.Root() / "pub" / "sub" / "b.txt", "b");
    fs::create_directories(to.Root() / "in");
    CStatistic binder(&m_engine);
    Run({Operation(Site(from, "/pub/"), Site(to, "/in/"))});
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::ProcessedCount, 2);
    EXPECT_TRUE(SameBytes(from.Root() / "pub" / "a.bin", to.Root() / "in" / "pub" / "a.bin"));
    EXPECT_EQ(ReadTextFile(to.Root() / "in" / "pub" / "sub" / "b.txt"), "b");
    EXPECT_EQ(TraceCount("> USER"), 2u);
    EXPECT_EQ(TraceCount("> RETR"), 2u);
    // With the to-end's one empty file that tells whether the server renames.
    EXPECT_EQ(TraceCount("> STOR"), 3u);
    EXPECT_EQ(RecordsStartingWith("BEGIN"), Lines{"BEGIN Sys Ftp transfer from: | 127.0.0.1"});
    // The rows carry the FTP action from the step on.
    EXPECT_NE(std::find(m_engine.rows.begin(), m_engine.rows.end(), "7 3 | Ftp transfer from: | 127.0.0.1 | "),
        m_engine.rows.end());
}

} // namespace

namespace {

// libcurl under a server that renames onto no existing name, as some servers do.
class CNoRenameOver : public quillon::CFtpTransport {
public:
    CNoRenameOver(std::unique_ptr<quillon::CFtpTransport> inner, fs::path root)
        : m_inner(std::move(inner)), m_root(std::move(root))
    {
    }
    bool Connect(const CFtpLoginInfo& login) override { return m_inner->Connect(login); }
    void Disconnect() override { m_inner->Disconnect(); }
    bool IsConnected() const override { return m_inner->IsConnected(); }
    bool GetCurrentDirectory(std::string& folder) override { return m_inner->GetCurrentDirectory(folder); }
    bool SetCurrentDirectory(const std::string& folder) override { return m_inner->SetCurrentDirectory(folder); }
    bool CreateDirectory(const std::string& folder) override { return m_inner->CreateDirectory(folder); }
    bool RemoveDirectory(const std::string& folder) override { return m_inner->RemoveDirectory(folder); }
    bool RemoveFile(const std::string& path) override { return m_inner->RemoveFile(path); }
    bool RenameFile(const std::string& from, const std::string& to) override
    {
        if (fs::exists(m_root / to.substr(1))) {
            m_refused = true;
            return false;
        }
        return m_inner->RenameFile(from, to);
    }
    bool ConfirmsFile(const std::string& path) override { return m_inner->ConfirmsFile(path); }
    bool ListFolder(const std::string& folder, quillon::FtpListing& listing) override
    {
        return m_inner->ListFolder(folder, listing);
    }
    bool OpenFile(const std::string& path, quillon::FtpFileMode mode) override { return m_inner->OpenFile(path, mode); }
    bool IsFileOpen() const override { return m_inner->IsFileOpen(); }
    bool ReadFile(void* buffer, size_t size, size_t& bytesRead) override
    {
        return m_inner->ReadFile(buffer, size, bytesRead);
    }
    bool WriteFile(const void* data, size_t size) override { return m_inner->WriteFile(data, size); }
    bool CloseFile() override { return m_inner->CloseFile(); }
    std::string GetLastResponse() const override { return m_inner->GetLastResponse(); }
    std::string GetErrorText() const override
    {
        return m_refused ? "553 Rename refused" : m_inner->GetErrorText();
    }

private:
    std::unique_ptr<quillon::CFtpTransport> m_inner;
    fs::path m_root;
    bool m_refused = false;
};

// Replacing files on a server that renames onto no existing name: the old file steps aside for
// the new one. An upload onto the name of a folder is refused and leaves the folder where it is.
TEST_F(FtpTransferTest, ReplacingFilesWhereRenamesCannotReplace)
{
    FtpServerFixture& server = StartServer();
    quillon::SetFtpTransportFactoryForTesting([&server] {
        return std::make_unique<CNoRenameOver>(
            std::make_unique<quillon::CCurlFtpTransport>(quillon::FtpTimeouts{2000, 1, 1}), server.Root());
    });
    WriteTextFile(LocalPath("data/a.txt"), "new a");
    WriteTextFile(LocalPath("data/b.txt"), "new b");
    WriteTextFile(server.Root() / "in" / "data" / "a.txt", "old a");
    WriteTextFile(server.Root() / "in" / "data" / "b.txt" / "inside.txt", "a folder's file");
    Run({Operation(Point(CTansPoint::kFile, Local("data/a.txt")), Site(server, "/in/data/")),
        Operation(Point(CTansPoint::kFile, Local("data/b.txt")), Site(server, "/in/data/"))});
    EXPECT_EQ(ReadTextFile(server.Root() / "in" / "data" / "a.txt"), "new a");
    EXPECT_EQ(ReadTextFile(server.Root() / "in" / "data" / "b.txt" / "inside.txt"), "a folder's file");
    EXPECT_EQ(FolderEntries(server.Root() / "in" / "data"), (Lines{"a.txt", "b.txt"}));
    EXPECT_EQ(RunState::ProcessedCount, 1);
    EXPECT_EQ(RunState::ErrorCount, 1);
    EXPECT_EQ(RunState::LastErrorCode, kErrWriteAccess);
}

} // namespace
