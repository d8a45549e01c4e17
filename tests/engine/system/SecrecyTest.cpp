// The whole system keeps its passwords: a scheduled job with an FTP login and an archive password
// runs end to end (job file, planning, the runner, uploads, downloads and a password-protected
// archive sent to the site, the log file and the database), and then every byte the programs
// wrote under the temporary home and every output they gave (stdout, stderr, the message bus,
// the FTP protocol trace, message boxes) is searched for either password: in clear, in base64, in
// hexadecimal and in the old FTP password coding.

#include "engine/ftp/CurlFtpTransport.h"
#include "engine/ftp/FtpTransportFactory.h"
#include "model/app/AppSettings.h"
#include "model/app/FtpLoginInfo.h"
#include "model/log/LogFile.h"
#include "platform/text/StrUtil.h"
#include "support/FtpServerFixture.h"
#include "support/RecordingUi.h"
#include "tests/engine/RunRecorder.h"
#include "tests/engine/db/EngineFixture.h"
#include "tests/engine/db/JobFiles.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/zip/ZipReaders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Letters, digits and "-" only, so that the clear form is also the form in mark-up, SQL and URLs.
const char kZipPassword[] = "Zp-Marigold-4826";

std::string Base64(const std::string& bytes, bool urlSafe)
{
    const char* alphabet = urlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                   : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned group = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

std::string Hex(const std::string& bytes, const char* digits)
{
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

struct Needle {
    std::string form; // "clear", "base64", ...
    std::string bytes;
};

// The forms a password could take in the bytes. Base64 depends on where in a longer text the
// password begins, so each of the three alignments gives the characters that only the password
// decides.
std::vector<Needle> FormsOf(const std::string& password)
{
    std::vector<Needle> forms = {
        {"clear", password},
        {"hex", Hex(password, "0123456789abcdef")},
        {"HEX", Hex(password, "0123456789ABCDEF")},
        {"old FTP coding", EncodeFtpPassword(password)},
        {"old FTP coding in small letters", quillon::ToLowerAscii(EncodeFtpPassword(password))},
    };
    for (const bool urlSafe : {false, true}) {
        for (size_t offset = 0; offset < 3; ++offset) {
            const std::string encoded = Base64(std::string(offset, '\0') + password, urlSafe);
            const size_t skip = offset == 0 ? 0 : offset + 1;
            const size_t end = (offset + password.size()) / 3 * 4;
            forms.push_back({std::string(urlSafe ? "base64url" : "base64") + " at " + std::to_string(offset),
                encoded.substr(skip, end - skip)});
        }
    }
    return forms;
}

// Every message of the bus as text: its arguments and its payload in mark-up.
class CFullBusRecorder : public CListener {
public:
    CFullBusRecorder() { CMsgBox::Instance().RegisterListener("CFullBusRecorder", this); }
    ~CFullBusRecorder() override { CMsgBox::Instance().Remove(this); }
    CFullBusRecorder(const CFullBusRecorder&) = delete;
    CFullBusRecorder& operator=(const CFullBusRecorder&) = delete;

    void OnMsg(CMsg* msg) override
    {
        Take(*msg);
        for (const CSingleMsg* sub : msg->GetSubMessages())
            Take(*sub);
    }

    std::string text;
    int count = 0;

private:
    void Take(const CSingleMsg& msg)
    {
        ++count;
        text += std::to_string(msg.GetId()) + " " + msg.GetA().GetText() + " " + msg.GetB().GetText() + " "
            + msg.GetC().GetText();
        if (msg.GetPayload())
            msg.GetPayload()->ToMarkup(text);
        text += "\n";
    }
};

// The process's stdout and stderr go to files while it lives; what they caught is kept and
// passed on to the real streams at the end.
class CapturedOutput {
public:
    explicit CapturedOutput(const fs::path& folder)
        : m_out(folder / "stdout.txt")
        , m_err(folder / "stderr.txt")
    {
        Redirect(STDOUT_FILENO, m_out, m_savedOut);
        Redirect(STDERR_FILENO, m_err, m_savedErr);
    }
    ~CapturedOutput() { Restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Ends the capture and gives back what both streams caught.
    std::string Restore()
    {
        if (m_savedOut < 0)
            return m_caught;
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        dup2(m_savedOut, STDOUT_FILENO);
        dup2(m_savedErr, STDERR_FILENO);
        close(m_savedOut);
        close(m_savedErr);
        m_savedOut = m_savedErr = -1;
        const std::string out = ReadTextFile(m_out);
        const std::string err = ReadTextFile(m_err);
        std::cout << out << std::flush;
        std::cerr << err << std::flush;
        m_caught = out + err;
        return m_caught;
    }

private:
    static void Redirect(int stream, const fs::path& file, int& saved)
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << file;
        saved = dup(stream);
        ASSERT_GE(saved, 0);
        ASSERT_GE(dup2(fd, stream), 0);
        close(fd);
    }

    fs::path m_out;
    fs::path m_err;
    int m_savedOut = -1;
    int m_savedErr = -1;
    std::string m_caught;
};

// Where a form of a password was found: "<where>: <password name> as <form>".
std::vector<std::string> Leaks(const std::string& where, const std::string& bytes,
    const std::vector<std::pair<std::string, std::vector<Needle>>>& secrets)
{
    std::vector<std::string> found;
    for (const auto& [name, forms] : secrets) {
        for (const Needle& needle : forms) {
            if (bytes.find(needle.bytes) != std::string::npos)
                found.push_back(where + ": " + name + " as " + needle.form);
        }
    }
    return found;
}

class SecrecyTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Transports as the programs make them, with the protocol trace switched on.
        quillon::SetFtpTransportFactoryForTesting([this] {
            auto transport = std::make_unique<quillon::CCurlFtpTransport>(quillon::FtpTimeouts {5000, 5, 5});
            transport->SetTrace([this](const std::string& line) { m_trace += line + "\n"; });
            return transport;
        });
    }

    void TearDown() override
    {
        quillon::SetFtpTransportFactoryForTesting(nullptr);
        CLogFile::Close();
        EngineTest::TearDown();
    }

    CTansPoint Site(const std::string& remote) const
    {
        CTansPoint point;
        point.SetType(CTansPoint::kFtpSite);
        CFtpLoginInfo& login = point.GetLogin();
        login.SetHostAddress(FtpServerFixture::Host());
        login.SetPort(m_server.Port());
        login.SetLoginName(FtpServerFixture::User());
        login.SetPassword(FtpServerFixture::Password());
        login.SetAttempt(1);
        login.SetRemotePath(CFtpPath(remote));
        return point;
    }

    std::string m_trace;
    FtpServerFixture m_server;
};

} // namespace

TEST_F(SecrecyTest, NoPasswordReachesAnyFileOrOutput)
{
    const fs::path work = m_dir.Path();
    WriteTextFile(work / "reports" / "a.txt", "alpha\n");
    WriteTextFile(work / "reports" / "sub" / "b.bin", Bytes(120000, 7));
    WriteTextFile(m_server.Root() / "pub" / "c.txt", "from the site\n");
    fs::create_directories(work / "restore");
    fs::create_directories(CAppSettings::GetZipFolder());

    // One job: reports to the site, the site's pub folder back home, and reports packed with a
    // password and sent to the site.
    SourceChain job;
    CZemNode* upload = job.source;
    upload->GetPoint() = MakePoint(CTansPoint::kFolder, (work / "reports").string() + "/", "Reports");
    upload->GetTransform().SetDefaults();
    CZemNode* site = AddNode(upload, "Site", CObjNode::kDestination);
    site->GetPoint() = Site("/backup/");

    CZemNode* download = AddNode(job.job, "Pub", CObjNode::kSource);
    download->GetPoint() = Site("/pub/");
    download->GetTransform().SetDefaults();
    CZemNode* restore = AddNode(download, "Restore", CObjNode::kDestination);
    restore->GetPoint() = MakePoint(CTansPoint::kFolder, (work / "restore").string() + "/", "Restore");

    CZemNode* packed = AddNode(job.job, "Packed", CObjNode::kSource);
    packed->GetPoint() = MakePoint(CTansPoint::kFolder, (work / "reports").string() + "/", "Packed");
    CTansform& transform = packed->GetTransform();
    transform.SetDefaults();
    transform.SetType(CTansform::kCompress | CTansform::kAutoZipName | CTansform::kPasswordProtected);
    transform.SetZipPrefix("Bk");
    transform.SetZipPassword(kZipPassword);
    CZemNode* archiveSite = AddNode(packed, "Archive site", CObjNode::kDestination);
    archiveSite->GetPoint() = Site("/archives/");
    job.root->RegenerateGuids(true);

    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    // The month's log file, as the programs open it at start.
    fs::create_directories(fs::path(CAppSettings::GetLogFilePath()).parent_path());
    ASSERT_TRUE(CLogFile::Open(CAppSettings::GetLogFilePath()));
    const std::string file = (work / "nightly.job").string();
    CDBScheduleObj row = MakeSchedule("nightly", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    row.m_strTargetFile = file;
    row.m_strTargetGUID = job.job->GetGuid();
    job.job->SetSchedule(row);
    std::string error;
    ASSERT_TRUE(job.root->SaveToFile(file, &error)) << error;
    AddSchedule(row);

    // The settings the program keeps: the solution and node of the session.
    CAppSettings::ResetCacheForTesting();
    CAppSettings::LoadSettings();
    CAppSettings::SetCurProject(file);
    CAppSettings::SetSelNode(job.job->GetGuid());

    quillon::CRecordingUi ui;
    CFullBusRecorder bus;
    std::string output;
    {
        CapturedOutput captured(m_home.Path());
        const bool planned = m_engine.PlanAllSchedules();
        clock.Advance(30);
        const bool ran = planned && m_engine.RunAllDue();
        CLogFile::Flush();
        const bool saved = CAppSettings::SaveSettings();
        output = captured.Restore();
        ASSERT_TRUE(saved);
        ASSERT_TRUE(planned && ran) << m_engine.GetError();
    }

    // The run did what it was asked, so the search below covers real work.
    EXPECT_TRUE(SameBytes(
        work / "reports" / "sub" / "b.bin", m_server.Root() / "backup" / "reports" / "sub" / "b.bin"));
    EXPECT_TRUE(SameBytes(m_server.Root() / "pub" / "c.txt", work / "restore" / "pub" / "c.txt"));
    const std::vector<std::string> archives = Tree(m_server.Root() / "archives");
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(UnzipTest(m_server.Root() / "archives" / archives[0], kZipPassword).exitCode, 0);
    EXPECT_NE(UnzipTest(m_server.Root() / "archives" / archives[0], "wrong").exitCode, 0);
    RawConnection raw(m_path);
    EXPECT_EQ(raw.Query("SELECT DISTINCT Status FROM TransOrder"), (std::vector<std::string> {"3"}));
    EXPECT_FALSE(raw.Scalar("SELECT FromPWD FROM TransOrder WHERE FromURL LIKE 'ftp%'").empty());
    EXPECT_NE(m_trace.find("> PASS"), std::string::npos);
    EXPECT_GT(bus.count, 0);
    EXPECT_FALSE(ReadTextFile(CAppSettings::GetLogFilePath()).empty());

    const std::vector<std::pair<std::string, std::vector<Needle>>> secrets = {
        {"the FTP password", FormsOf(FtpServerFixture::Password())},
        {"the archive password", FormsOf(kZipPassword)},
    };
    std::vector<std::string> leaks;
    const auto add
        = [&](const std::vector<std::string>& more) { leaks.insert(leaks.end(), more.begin(), more.end()); };
    add(Leaks("stdout and stderr", output, secrets));
    add(Leaks("the bus", bus.text, secrets));
    add(Leaks("the FTP trace", m_trace, secrets));
    for (const quillon::CRecordingUi::Box& box : ui.boxes)
        add(Leaks("a message box", box.caption + "\n" + box.text, secrets));

    // Every file under the temporary home: settings, key, job file, database with its journal,
    // log file, temporary and Zip folders, the local folders and what the server holds. The
    // server's own files (its log of the session) are not the programs'.
    const fs::path serverFiles = m_server.Root().parent_path();
    size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(m_home.Path()); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        if (path == serverFiles) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        ++files;
        add(Leaks(path.string(), ReadTextFile(path), secrets));
    }
    for (const auto& entry : fs::recursive_directory_iterator(m_server.Root())) {
        if (entry.is_regular_file()) {
            ++files;
            add(Leaks(entry.path().string(), ReadTextFile(entry.path()), secrets));
        }
    }
    EXPECT_GT(files, 8u);
    EXPECT_EQ(CAppSettings::ReadSetting("CurProject"), file);
    std::cout << "Searched " << files << " files, " << output.size() << " bytes of output, " << bus.count
              << " bus messages and " << m_trace.size() << " bytes of FTP trace\n";
    EXPECT_EQ(leaks, std::vector<std::string>());
}
