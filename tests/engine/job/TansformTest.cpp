/*
 * Exercises CTansform, the operation between a source and a destination: its kind bits, the texts
 * built from them, the attribute form it writes and reads, the sealing of the archive password,
 * and the file filter it owns. As these cases use them, the bits are 0x1 simple copy, 0x2
 * compress, 0x4 sync, 0x8 automatic zip name, 0x10 password and 0x20 delete source file. Sealing
 * depends on the key that a TempHome sets up, so tests that write or read a zip password create
 * one first. One test seals under one TempHome and reads under another.
 */
#include "engine/job/Tansform.h"
#include "engine/job/TansFilterListener.h"
#include "model/app/FtpLoginInfo.h"
#include "platform/desktop/SecretProtector.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Builds a transform of the given kind bits with its zip name and filter exclusions set, leaving
// everything else as a new transform has it.
CTansform MakeTransform(int kind, const std::string& zipName = "", const std::string& exclude = "",
    const std::vector<std::string>& folders = {})
{
    CTansform transform;
    transform.SetType(kind);
    transform.SetZipName(zipName);
    transform.GetFilter().SetExcludeText(exclude);
    transform.GetFilter().SetExcludedFolders(folders);
    return transform;
}

// Returns the attribute text that WriteAttributes produces, for comparing whole outputs or picking
// out single pairs.
std::string Written(const CTansform& transform)
{
    std::string out;
    transform.WriteAttributes(out);
    return out;
}

// The value of one attribute pair in a written text.
std::string PairValue(const std::string& text, const std::string& key)
{
    // The value starts after the space, the key and "='", hence key.size() + 3: for "tf-zip-pwd"
    // found at 10, the value starts at 23. A value with no closing quote runs to the end of the
    // text, because npos minus the start still exceeds what is left.
    const size_t start = text.find(" " + key + "='");
    // This marker differs from the empty string, so a missing pair and an empty value stay
    // distinguishable in the checks.
    if (start == std::string::npos)
        return "<missing>";
    const size_t value = start + key.size() + 3;
    return text.substr(value, text.find('\'', value) - value);
}

TEST(TansformTest, ResetAndDefaults)
{
    // A new transform has kind 0 and subfolders off; SetDefaults turns on simple copy and
    // subfolders.
    CTansform transform;
    EXPECT_EQ(transform.GetType(), 0);
    EXPECT_EQ(transform.GetFilter().GetIncludeSubFolders(), 0);
    transform.SetDefaults();
    EXPECT_EQ(transform.GetType(), CTansform::kSimpleCopy);
    EXPECT_EQ(transform.GetFilter().GetIncludeSubFolders(), 1);
}

TEST(TansformTest, KindTexts)
{
    // Kind texts are joined without separators in the order Copy, Sync, Compress, Delete Source
    // File, as 0x3F shows. The name and password bits add no text, so 0x8 | 0x10 on its own gives
    // an empty string.
    const struct {
        int kind;
        const char* text;
    } cases[] = {
        {0, ""},
        {0x1, "Copy"},
        {0x2, "Compress"},
        {0x3, "CopyCompress"},
        {0x4, "Sync"},
        {0x8 | 0x10, ""},
        {0x20, "Delete Source File"},
        {0x3F, "CopySyncCompressDelete Source File"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeTransform(c.kind).GetKindText(), c.text) << c.kind;
}

TEST(TansformTest, DescriptionsByteForByte)
{
    // Every line starts with this indent, lines are joined by "\r\n", and the last line ends with
    // two spaces; with no kind bit only the heading is left.
    const std::string indent = "      - ";
    // The zip name line appears only with compress, and it reads 'Auto' once 0x8 is set, whatever
    // name is held. Password Protected also needs compress. Exclude text is trimmed and dropped
    // when blank, and each excluded folder gets its own line in list order.
    const struct {
        const char* name;
        CTansform transform;
        std::string text;
    } cases[] = {
        {"nothing", MakeTransform(0), indent + "How?:  "},
        {"simple copy", MakeTransform(0x1), indent + "How?:\r\n" + indent + "Simple Copy  "},
        {"copy, sync, delete in that order", MakeTransform(0x20 | 0x4 | 0x1),
            indent + "How?:\r\n" + indent + "Simple Copy\r\n" + indent + "Sync\r\n" + indent
                + "Delete Source File  "},
        {"compress with its name", MakeTransform(0x2, "Weekly.zip"),
            indent + "How?:\r\n" + indent + "Compress\r\n" + indent
                + "Zip file name: 'Weekly.zip'  "},
        {"automatic name whatever the zip name", MakeTransform(0x2 | 0x8 | 0x10, "Weekly.zip"),
            indent + "How?:\r\n" + indent + "Compress\r\n" + indent + "Zip file name: 'Auto'\r\n"
                + indent + "Password Protected  "},
        {"password bit without compress", MakeTransform(0x1 | 0x10 | 0x8, "x.zip"),
            indent + "How?:\r\n" + indent + "Simple Copy  "},
        {"exclusions trimmed, folders in order",
            MakeTransform(0x1, "", "  tmp bak ", {"C:/Data/Cache/", "C:/Data/Old/"}),
            indent + "How?:\r\n" + indent + "Simple Copy\r\n" + indent + "Exclude:......tmp bak\r\n"
                + indent + "Exclude:......C:/Data/Cache/\r\n" + indent
                + "Exclude:......C:/Data/Old/  "},
        {"blank exclude text gives no line", MakeTransform(0x1, "", "   "),
            indent + "How?:\r\n" + indent + "Simple Copy  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.transform.GetDescription(), c.text) << c.name;
}

TEST(TansformTest, WrittenAndReadBackKeepsEverySetting)
{
    TempHome home;
    // The zip name and prefix hold a quote, a '>' and an '&' to check escaping, and 0x2 | 0x8 |
    // 0x10 is written as tf-type='26' (2 + 8 + 16).
    CTansform transform = MakeTransform(0x2 | 0x8 | 0x10, "Week'ly>.zip", "tmp;bak", {"/srv/cache/"});
    transform.SetZipPrefix("Bk&");
    transform.SetZipPassword("Pa'ss>w&rd");
    // The archive file is set but must not be written, so it reads back empty.
    transform.SetArchiveFile("/not/written.zip");
    transform.GetFilter().SetIncludeSubFolders(0);
    const std::string out = Written(transform);
    // Pairs come out in the order type, zip name, prefix and password, and '&' is written as
    // &#38;. The password value begins with the prefix of a sealed secret, not with the plain
    // text.
    EXPECT_EQ(out.rfind(" tf-type='26' tf-zip-name='Week&#39;ly&#62;.zip' tf-zip-prefix='Bk&#38;' "
                        "tf-zip-pwd='QSB1:",
                  0),
        0u)
        << out;
    // The filter's pairs follow the transform's, here with subfolders off.
    EXPECT_NE(out.find("'  ffilter-incsubfolders='0' "), std::string::npos) << out;

    CTansform back;
    back.ParseAttributes(out);
    EXPECT_EQ(back.GetType(), 0x2 | 0x8 | 0x10);
    EXPECT_EQ(back.GetZipName(), "Week'ly>.zip");
    EXPECT_EQ(back.GetZipPrefix(), "Bk&");
    EXPECT_EQ(back.GetZipPassword(), "Pa'ss>w&rd");
    EXPECT_FALSE(back.IsZipPasswordUnreadable());
    EXPECT_EQ(back.GetArchiveFile(), "");
    EXPECT_EQ(back.GetFilter().GetIncludeSubFolders(), 0);
    EXPECT_EQ(back.GetFilter().GetExcludeText(), "tmp;bak");
    EXPECT_EQ(back.GetFilter().GetExcludedFolders(), std::vector<std::string>{"/srv/cache/"});
    // Reading keeps the exclude text as it stands; the copy a transfer makes splits it.
    EXPECT_TRUE(back.GetFilter().GetExcludedExtensions().empty());
    const CTansform copy(back);
    EXPECT_EQ(copy.GetFilter().GetExcludedExtensions(), (std::vector<std::string>{"tmp", "bak"}));
    // The copy also holds the opened password rather than its sealed form.
    EXPECT_EQ(copy.GetZipPassword(), "Pa'ss>w&rd");
}

TEST(TansformTest, WrittenPasswordCarriesNoTraceOfThePassword)
{
    TempHome home;
    const std::string password = "Zq7-Archive-Pw";
    CTansform transform = MakeTransform(0x2 | 0x10);
    transform.SetZipPassword(password);
    const std::string out = Written(transform);
    // Only the sealed value is picked out, and it must have the protected-secret form.
    const std::string stored = PairValue(out, "tf-zip-pwd");
    EXPECT_TRUE(quillon::IsProtectedSecret(stored)) << stored;
    EXPECT_EQ(out.find(password), std::string::npos);
    // Neither the plain password nor its FTP login encoding may appear, so the FTP encoding is not
    // what seals it.
    EXPECT_EQ(out.find(EncodeFtpPassword(password)), std::string::npos);
    EXPECT_EQ(transform.GetDescription().find(password), std::string::npos);
    EXPECT_EQ(transform.GetKindText().find(password), std::string::npos);
    // Unchanged, the password is written as before: saving an unchanged tree changes no byte.
    EXPECT_EQ(Written(transform), out);
    transform.SetZipPassword("another one");
    // A new password must change the stored value, so the sealed form depends on the password.
    EXPECT_NE(PairValue(Written(transform), "tf-zip-pwd"), stored);
    // An empty password is an empty value.
    transform.SetZipPassword("");
    EXPECT_EQ(PairValue(Written(transform), "tf-zip-pwd"), "");
}

TEST(TansformTest, PlainPasswordOfOlderFilesReadsAndIsSealedWhenWritten)
{
    TempHome home;
    CTansform transform;
    // tf-type='18' is compress with password (2 + 16), and a value without the sealed form is
    // taken as the password itself.
    transform.ParseAttributes(" tf-type='18' tf-zip-pwd='old plain pw' ");
    EXPECT_EQ(transform.GetZipPassword(), "old plain pw");
    EXPECT_FALSE(transform.IsZipPasswordUnreadable());
    const std::string out = Written(transform);
    // Writing seals the password, so the plain text is gone from the output.
    EXPECT_EQ(out.find("old plain pw"), std::string::npos);
    EXPECT_TRUE(quillon::IsProtectedSecret(PairValue(out, "tf-zip-pwd")));
}

TEST(TansformTest, PasswordSealedUnderAnotherKeyIsNeverUsed)
{
    std::string sealed;
    {
        TempHome first;
        std::string error;
        ASSERT_TRUE(quillon::ProtectSecret("first key's pw", sealed, error)) << error;
    }
    TempHome second;
    const std::string pairs = " tf-type='18' tf-zip-pwd='" + sealed + "' ";
    CTansform transform;
    transform.ParseAttributes(pairs);
    // The password reads as empty and is flagged unreadable, with an error text that does not echo
    // the sealed value.
    EXPECT_TRUE(transform.IsZipPasswordUnreadable());
    EXPECT_EQ(transform.GetZipPassword(), "");
    EXPECT_FALSE(transform.GetZipPasswordError().empty());
    EXPECT_EQ(transform.GetZipPasswordError().find(sealed), std::string::npos);
    EXPECT_EQ(transform.GetDescription().find(sealed), std::string::npos);
    // Copies carry the state to the steps that would use the password.
    const CTansform copy(transform);
    EXPECT_TRUE(copy.IsZipPasswordUnreadable());
    EXPECT_EQ(copy.GetZipPassword(), "");
    // The sealed value goes back as it came, for the day its key returns.
    EXPECT_EQ(PairValue(Written(copy), "tf-zip-pwd"), sealed);
    // A new password replaces it.
    transform.SetZipPassword("new pw");
    EXPECT_FALSE(transform.IsZipPasswordUnreadable());
    EXPECT_TRUE(transform.GetZipPasswordError().empty());
    // The rewritten value differs from the old sealed one and opens under the current key.
    const std::string rewritten = PairValue(Written(transform), "tf-zip-pwd");
    EXPECT_NE(rewritten, sealed);
    CTansform back;
    back.ParseAttributes(" tf-zip-pwd='" + rewritten + "' ");
    EXPECT_EQ(back.GetZipPassword(), "new pw");
}

TEST(TansformTest, DamagedSealedPasswordIsUnreadable)
{
    TempHome home;
    CTansform transform;
    // This value carries the sealed prefix but cannot be opened, which counts as unreadable rather
    // than as a plain password.
    transform.ParseAttributes(" tf-zip-pwd='QSB1:AAAAAAAA' ");
    EXPECT_TRUE(transform.IsZipPasswordUnreadable());
    EXPECT_EQ(transform.GetZipPassword(), "");
}

TEST(TansformTest, OtherKeysGoToTheFilter)
{
    CTansform transform;
    // Keys the transform does not own are passed on to its filter, which accepts the ffilter keys.
    EXPECT_TRUE(transform.ReadAttribute("ffilter-incsubfolders", "1"));
    EXPECT_EQ(transform.GetFilter().GetIncludeSubFolders(), 1);
    // t-point-type is accepted here and returns true, yet the transform's kind stays 0.
    EXPECT_TRUE(transform.ReadAttribute("t-point-type", "4"));
    EXPECT_EQ(transform.GetType(), 0);
}

// Collects the name of each entry that the filter reports as skipped, in the order reported.
class RecordingListener : public CTansFilterListener {
public:
    void OnFilterSkip(const quillon::FolderEntry& hit) override { skipped.push_back(hit.name); }
    std::vector<std::string> skipped;
};

TEST(TansformTest, RefusedEntriesReachTheListenerAndCopiesHaveNone)
{
    // The folder holds a.txt, b.tmp and a subfolder named sub; with "tmp" excluded and subfolders
    // off, only a.txt passes.
    TempDir folder;
    WriteTextFile(folder.Path() / "a.txt", "a");
    WriteTextFile(folder.Path() / "b.tmp", "b");
    WriteTextFile(folder.Path() / "sub" / "c.txt", "c");
    std::vector<quillon::FolderEntry> entries;
    ASSERT_TRUE(quillon::ListFolder(folder.Str(), entries));

    CTansform transform = MakeTransform(0x1, "", "tmp");
    CTansFilter& filter = transform.GetFilter();
    filter.SetIncludeSubFolders(0);
    RecordingListener listener;
    filter.SetListener(&listener);

    std::vector<std::string> taken;
    for (const auto& entry : entries)
        if (!filter.IsExcluded(entry))
            taken.push_back(entry.name);
    EXPECT_EQ(taken, std::vector<std::string>{"a.txt"});
    // Both refusals reach the listener: the excluded extension and the subfolder.
    EXPECT_EQ(listener.skipped, (std::vector<std::string>{"b.tmp", "sub"}));

    // Copy construction, assignment and CreateNew all leave the listener out, so a copied filter
    // reports to nobody.
    const CTansform copy(transform);
    EXPECT_EQ(copy.GetFilter().GetListener(), nullptr);
    CTansFilter assigned;
    assigned = filter;
    EXPECT_EQ(assigned.GetListener(), nullptr);
    std::unique_ptr<CObj> made(filter.CreateNew());
    EXPECT_EQ(dynamic_cast<CTansFilter*>(made.get())->GetListener(), nullptr);

    // Without a listener a refused entry is refused silently.
    filter.SetListener(nullptr);
    for (const auto& entry : entries) {
        if (entry.name == "b.tmp") {
            EXPECT_TRUE(filter.IsExcluded(entry));
        }
    }
    // The count is still two, so the refusal of b.tmp above reached no listener.
    EXPECT_EQ(listener.skipped.size(), 2u);
}

} // namespace
