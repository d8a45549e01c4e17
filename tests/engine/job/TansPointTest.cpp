/*
 * Exercises CTansPoint, the endpoint a transfer reads from or writes to: its kinds, the texts it
 * shows, and the URL and attribute forms it writes and reads back. It also covers how FTP points
 * take their location from the login record rather than from their own path. Points come from the
 * MakePoint and MakeFtpPoint helpers, and tests that write or read a login password run inside a
 * TempHome. A large part checks that the user name and password in an FTP URL never survive in any
 * text that a point, or an item built from it, produces.
 */
#include "engine/job/TansPoint.h"
#include "engine/job/ZemItem.h"
#include "support/TempHome.h"
#include "JobTrees.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TansPointTest, NewPointIsNoneAndDefaultsAreAnEmptyFolder)
{
    // A fresh point is of kind kNone, whose description is the bare word with no location line.
    CTansPoint point;
    EXPECT_EQ(point.GetType(), CTansPoint::kNone);
    EXPECT_EQ(point.GetDescription(), "None");
    point.SetName("x");
    point.SetPath("/x/");
    point.GetLogin().SetHostAddress("127.0.0.1");
    point.SetDefaults();
    EXPECT_EQ(point.GetType(), CTansPoint::kFolder);
    EXPECT_EQ(point.GetName(), "");
    EXPECT_EQ(point.GetPath(), "");
    // Defaults leave the login record alone; a reset clears it.
    EXPECT_EQ(point.GetLogin().GetHostAddress(), "127.0.0.1");
    point.Reset();
    EXPECT_EQ(point.GetLogin().GetHostAddress(), "");
}

TEST(TansPointTest, DescriptionsAndLocationsOfEveryKind)
{
    CTansPoint ftp = MakeFtpPoint("127.0.0.1", "/pub/in/", "backup", "Pw-4711");
    ftp.GetLogin().SetHostName("Backup site");
    ftp.GetLogin().SetDescription("nightly");
    // The FTP case is given a local-looking path on purpose: its description and location must
    // come from the login's host, description and remote path, not from the point's own path.
    ftp.SetPath("C:/ignored/");
    // Descriptions put each detail after "\r\n - "; none and email show only the kind name, and
    // kinds outside the named ones (9 and -1) give an empty description while the location still
    // falls back to the path.
    const struct {
        const char* name;
        CTansPoint point;
        std::string description;
        std::string location;
    } cases[] = {
        {"none", MakePoint(0, "/a/"), "None", "/a/"},
        {"folder", MakePoint(1, "C:/Data/"), "Folder\r\n - C:/Data/", "C:/Data/"},
        {"file", MakePoint(2, "/srv/a.txt"), "File\r\n - /srv/a.txt", "/srv/a.txt"},
        {"email", MakePoint(3, "a@b.test"), "Email", "a@b.test"},
        {"ftp site", ftp,
            "FTP Site:\r\n - Host Name:.....'Backup site'\r\n - Description:...'nightly'\r\n"
            " - Host Address:..'127.0.0.1'\r\n - Login Name:....'backup'\r\n"
            " - Remote Path:...'/pub/in/'",
            "127.0.0.1/pub/in/"},
        {"network", MakePoint(5, "\\\\server\\share\\dir\\"),
            "Network\r\n - \\\\server\\share\\dir\\", "\\\\server\\share\\dir\\"},
        {"unknown kind", MakePoint(9, "/a/"), "", "/a/"},
        {"negative kind", MakePoint(-1, "/a/"), "", "/a/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.point.GetDescription(), c.description) << c.name;
        EXPECT_EQ(c.point.GetLocation(), c.location) << c.name;
    }
}

TEST(TansPointTest, UrlFormsReadBackToTheSameLocation)
{
    const struct {
        const char* name;
        int type;
        std::string path;
        std::string url;
        std::string readBack;
    } cases[] = {
        {"drive folder", CTansPoint::kFolder, "C:/Data/", "file://C:/Data/", "C:/Data/"},
        {"backslashes", CTansPoint::kFolder, "C:\\Data\\", "file://C:/Data/", "C:/Data/"},
        {"rooted folder", CTansPoint::kFolder, "/srv/data/", "file:///srv/data/", "/srv/data/"},
        {"file", CTansPoint::kFile, "/srv/a.txt", "file:///srv/a.txt", "/srv/a.txt"},
        {"share as folder", CTansPoint::kFolder, "\\\\server\\share\\dir\\",
            "network://\\\\server\\share\\dir\\", "\\\\server\\share\\dir\\"},
        {"share as network", CTansPoint::kNetwork, "\\\\server\\share\\",
            "network://\\\\server\\share\\", "\\\\server\\share\\"},
    };
    for (const auto& c : cases) {
        const CTansPoint point = MakePoint(c.type, c.path);
        EXPECT_EQ(point.GetUrl(), c.url) << c.name;
        // The read-back point has the same kind but no path, so its final path comes from SetUrl
        // alone; the backslash case reads back with forward slashes, so that round trip is not
        // byte-exact.
        CTansPoint back = MakePoint(c.type, "");
        back.SetUrl(point.GetUrl());
        EXPECT_EQ(back.GetPath(), c.readBack) << c.name;
    }
}

TEST(TansPointTest, FtpPointTakesLocationAndUrlFromItsLogin)
{
    CTansPoint point = MakeFtpPoint("127.0.0.1", "/pub/", "backup", "pw");
    point.SetPath("C:/whatever/");
    // The port set here must not show in the location, which is host plus remote path only; rfind
    // at position 0 checks that the URL starts with the scheme and host.
    point.GetLogin().SetPort(2121);
    EXPECT_EQ(point.GetLocation(), "127.0.0.1/pub/");
    EXPECT_EQ(point.GetUrl().rfind("ftp://127.0.0.1", 0), 0u) << point.GetUrl();

    CTansPoint back = MakeFtpPoint("", "");
    back.GetLogin().SetPort(2121);
    // This URL names no port, and the checks below expect the 2121 set before SetUrl to survive.
    back.SetUrl("ftp://127.0.0.2/out/daily/");
    EXPECT_EQ(back.GetLogin().GetHostAddress(), "127.0.0.2");
    EXPECT_EQ(back.GetLogin().GetRemotePath().GetPath(), "/out/daily/");
    EXPECT_EQ(back.GetLogin().GetPort(), 2121);
    EXPECT_EQ(back.GetLocation(), "127.0.0.2/out/daily/");

    // The URL this point writes reads back to the same site and folder.
    CTansPoint again = MakeFtpPoint("", "");
    again.SetUrl(point.GetUrl());
    EXPECT_EQ(again.GetLocation(), point.GetLocation());
}

TEST(TansPointTest, LoginNameAndPasswordBelongToFtpPointsOnly)
{
    // On a non-FTP point the point's own login setters store nothing and its getters report empty,
    // even when the login record itself holds a password.
    CTansPoint folder = MakePoint(CTansPoint::kFolder, "/a/");
    folder.SetLoginName("someone");
    folder.SetPassword("pw");
    EXPECT_EQ(folder.GetLogin().GetLoginName(), "");
    EXPECT_EQ(folder.GetLogin().GetPassword(), "");
    folder.GetLogin().SetPassword("kept in the record");
    EXPECT_EQ(folder.GetPassword(), "");
    EXPECT_EQ(folder.GetLoginName(), "");

    // On an FTP point the same calls pass through to the login record.
    CTansPoint ftp = MakeFtpPoint("127.0.0.1", "/");
    ftp.SetLoginName("backup");
    ftp.SetPassword("pw");
    EXPECT_EQ(ftp.GetLoginName(), "backup");
    EXPECT_EQ(ftp.GetPassword(), "pw");
}

TEST(TansPointTest, AttributesWriteInOrderAndReadBack)
{
    TempHome home;
    // The name and password hold a quote and a '>' so that the written form must escape them.
    CTansPoint point = MakeFtpPoint("127.0.0.1", "/pub/", "backup", "Pw'4711>");
    point.SetName("Site 'A' > B");
    point.SetPath("/x/");
    std::string out;
    // Pairs come out as type, name and url, followed by the login's pairs. Quotes and '>' are
    // written as &#39; and &#62;, and for an FTP point t-point-url carries the point's own path
    // "/x/".
    point.WriteAttributes(out);
    EXPECT_EQ(out.rfind(" t-point-type='4' t-point-name='Site &#39;A&#39; &#62; B' "
                        "t-point-url='/x/' ftp_host_name=''",
                  0),
        0u)
        << out;

    // Reading the written text into a blank point must restore the kind, name, path, the whole
    // login record and the password.
    CTansPoint back;
    back.ParseAttributes(out);
    EXPECT_EQ(back.GetType(), CTansPoint::kFtpSite);
    EXPECT_EQ(back.GetName(), "Site 'A' > B");
    EXPECT_EQ(back.GetPath(), "/x/");
    EXPECT_TRUE(back.GetLogin().IsEqual(point.GetLogin()));
    EXPECT_EQ(back.GetPassword(), "Pw'4711>");

    // An unknown key is passed on and changes nothing.
    EXPECT_FALSE(back.ReadAttribute("t-point-colour", "red"));
    // The type is parsed from " 2x" as 2, so a leading space and trailing junk do not stop the
    // read.
    EXPECT_TRUE(back.ReadAttribute("t-point-type", " 2x"));
    EXPECT_EQ(back.GetType(), 2);
}

TEST(TansPointTest, FtpUrlUserInformationNeverStaysInAnyText)
{
    TempHome home;
    // A distinctive password lets a plain search find any copy of it in an output text.
    const std::string password = "Zq7-Secret-Pw";
    // The cases vary the case of the scheme, put an '@' inside the user name, pad a bracketed IPv6
    // host with spaces, and leave the user name empty; each must still yield the host and path
    // checked below.
    const struct {
        std::string url;
        std::string host;
    } cases[] = {
        {"ftp://backup:" + password + "@127.0.0.1:2121/pub/in/", "127.0.0.1"},
        {"FTP://backup:" + password + "@127.0.0.1/pub/in/", "127.0.0.1"},
        {"ftp://back@up:" + password + "@127.0.0.1/pub/in/", "127.0.0.1"},
        {"  ftp://backup:" + password + "@[::1]:21/pub/in/  ", "::1"},
        {"ftp://:" + password + "@127.0.0.1/pub/in/", "127.0.0.1"},
    };
    for (const auto& [url, host] : cases) {
        // Each URL is tried on FTP, folder and network points, reaching the point through SetUrl,
        // SetPath and the t-point-url attribute in turn.
        for (int type : {CTansPoint::kFtpSite, CTansPoint::kFolder, CTansPoint::kNetwork}) {
            CTansPoint point = MakePoint(type, "");
            // The port set before SetUrl is expected to stay 2121, even for the URL that names
            // port 21.
            point.GetLogin().SetPort(2121);
            point.SetUrl(url);
            // Only an FTP point splits the URL into login fields, and the password the URL carried
            // must not land in the login record.
            if (type == CTansPoint::kFtpSite) {
                EXPECT_EQ(point.GetLogin().GetHostAddress(), host) << url;
                EXPECT_EQ(point.GetLogin().GetRemotePath().GetPath(), "/pub/in/") << url;
                EXPECT_EQ(point.GetLogin().GetPort(), 2121) << url;
                EXPECT_EQ(point.GetLogin().GetPassword(), "") << url;
            }
            CTansPoint byPath = MakePoint(type, "");
            byPath.SetPath(url);
            CTansPoint byAttribute = MakePoint(type, "");
            byAttribute.ReadAttribute("t-point-url", url);
            for (const CTansPoint* p : {&point, &byPath, &byAttribute}) {
                std::string markup;
                p->ToMarkup(markup);
                // An item with this point at both ends and an empty transform shows that its title
                // and description are also free of the user information.
                const CZemItem item(*p, CTansform(), *p);
                const std::string texts[] = {p->GetPath(), p->GetUrl(), p->GetLocation(),
                    p->GetDescription(), markup, item.GetTitle(), item.GetDescription()};
                for (const std::string& text : texts) {
                    EXPECT_EQ(text.find(password), std::string::npos) << url << " -> " << text;
                    // Searching for "backup:" also catches a user name left in front of the
                    // password.
                    EXPECT_EQ(text.find("backup:"), std::string::npos) << url << " -> " << text;
                }
            }
        }
    }
}

TEST(TansPointTest, AtSignsAfterTheHostAreNoUserInformation)
{
    CTansPoint point = MakeFtpPoint("", "");
    // This '@' comes after the first slash past the host, so it belongs to the remote path and the
    // host stays 127.0.0.1.
    point.SetUrl("ftp://127.0.0.1/mail/user@example/");
    EXPECT_EQ(point.GetLogin().GetHostAddress(), "127.0.0.1");
    EXPECT_EQ(point.GetLogin().GetRemotePath().GetPath(), "/mail/user@example/");
    CTansPoint local = MakePoint(CTansPoint::kFolder, "");
    // A local path containing an '@' is kept unchanged.
    local.SetPath("/home/user@example/");
    EXPECT_EQ(local.GetPath(), "/home/user@example/");
}

} // namespace
