/*
 * Tests how CFtpLoginInfo writes its fields as attribute pairs and parses them back. The password
 * is written only in a protected form tagged "QSB1:", and that form can be opened only under the
 * key of the home set up by TempHome. Separate tables cover the older hex coding
 * (EncodeFtpPassword, DecodeFtpPassword), which is still read, and the growth rule of CByteBuffer.
 * Tests that write a password create a TempHome first. A second TempHome stands for another user
 * whose key cannot open the value.
 */
#include "model/core/ByteBuffer.h"
#include "model/app/FtpLoginInfo.h"
#include "model/core/MarkupWriteError.h"
#include "model/tree/ObjNode.h"
#include "platform/desktop/SecretProtector.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every field differs from its default (port 21, passive 1, retries 3, delay 3000, anonymous 0),
// and the password holds quote and markup characters, so a round trip that dropped or mangled any
// of them would show.
CFtpLoginInfo FilledRecord()
{
    CFtpLoginInfo info;
    info.SetHostName("Backup site");
    info.SetHostAddress("ftp.example.test");
    info.SetLoginName("backup");
    info.SetPassword("S3cret'<&>pw");
    info.SetPort(2121);
    info.SetPassiveMode(0);
    info.SetRetries(5);
    info.SetRetryDelay(1500);
    info.SetAnonymous(1);
    info.SetRemotePath(CFtpPath("/pub/in/"));
    info.SetDescription("nightly upload");
    return info;
}

// Parses into a default record, so any key absent from the pairs keeps its default value.
CFtpLoginInfo ReadBack(const std::string& pairs)
{
    CFtpLoginInfo info;
    info.ParseAttributes(pairs);
    return info;
}

TEST(FtpLoginInfoTest, NewRecordWritesTheDefaultPairs)
{
    CFtpLoginInfo info;
    std::string out;
    info.WriteAttributes(out);
    // Each pair carries a space on both sides, so neighbours are parted by two spaces; the key
    // spellings and their order are fixed here exactly as written.
    EXPECT_EQ(out,
        " ftp_host_name=''  ftp_host_addr=''  ftp_login_name=''  ftp_pwd=''  ftp_port='21' "
        " ftp_psv_mode='1'  ftp_retries='3'  ftp_retry_delay='3000'  ftp_anonimous='0' "
        " ftp_remote_path=''  ftp_descr='' ");
    // The attempt count starts equal to the retries, though it is not among the written pairs.
    EXPECT_EQ(info.GetAttempt(), 3);
    EXPECT_TRUE(info.IsEmpty());
}

TEST(FtpLoginInfoTest, WrittenPairsReadBackEqualWithThePasswordNeverStored)
{
    TempHome home;
    const CFtpLoginInfo original = FilledRecord();
    std::string out;
    original.WriteAttributes(out);
    EXPECT_TRUE(original.GetPasswordError().empty());

    // Neither the plain text nor its old hex coding may appear; only the tagged protected form is
    // written.
    EXPECT_EQ(out.find("S3cret"), std::string::npos) << out;
    EXPECT_EQ(out.find(EncodeFtpPassword(original.GetPassword())), std::string::npos) << out;
    EXPECT_NE(out.find(" ftp_pwd='QSB1:"), std::string::npos) << out;
    EXPECT_NE(out.find(" ftp_remote_path='/pub/in/' "), std::string::npos) << out;

    const CFtpLoginInfo copy = ReadBack(out);
    EXPECT_TRUE(copy.IsEqual(original));
    EXPECT_EQ(copy.GetPassword(), "S3cret'<&>pw");
    EXPECT_EQ(copy.GetHostName(), "Backup site");
    EXPECT_EQ(copy.GetPassiveMode(), 0);
    EXPECT_EQ(copy.GetRetries(), 5);
    EXPECT_EQ(copy.GetRetryDelay(), 1500);
    EXPECT_EQ(copy.GetAnonymous(), 1);
    EXPECT_EQ(copy.GetDescription(), "nightly upload");
    EXPECT_TRUE(copy.GetPasswordError().empty());
}

TEST(FtpLoginInfoTest, OldCodedPasswordsStillRead)
{
    // Old hex values with separators or a trailing CR LF still open to "abc" without a protection
    // error.
    const char* stored[] = {"610301", "61-03-01", "61 03 01", "610301\r\n"};
    for (const char* value : stored) {
        const CFtpLoginInfo info = ReadBack(std::string(" ftp_pwd='") + value + "' ");
        EXPECT_EQ(info.GetPassword(), "abc") << value;
        EXPECT_TRUE(info.GetPasswordError().empty()) << value;
    }
}

TEST(FtpLoginInfoTest, PasswordOfAnotherKeyIsEmptyWithAnError)
{
    TempHome first;
    std::string out;
    FilledRecord().WriteAttributes(out);
    TempHome second; // another user's key: the value cannot be opened
    const CFtpLoginInfo info = ReadBack(out);
    EXPECT_TRUE(info.GetPassword().empty());
    // The error names the host address, so the user can tell which record lost its password.
    EXPECT_NE(info.GetPasswordError().find("ftp.example.test"), std::string::npos)
        << info.GetPasswordError();
    EXPECT_EQ(info.GetLoginName(), "backup");
    // Unequal because the password read back is empty while the original's is not.
    EXPECT_FALSE(info.IsEqual(FilledRecord()));

    // A damaged value is refused in the same way, never taken as the password.
    const CFtpLoginInfo damaged = ReadBack(" ftp_pwd='QSB1:AAAAAAAA' ");
    EXPECT_TRUE(damaged.GetPassword().empty());
    EXPECT_FALSE(damaged.GetPasswordError().empty());
}

TEST(FtpLoginInfoTest, UnprotectablePasswordFailsTheWrite)
{
    TempHome home;
    // A file where the key folder should be: no key can be made.
    WriteTextFile(home.Home() / ".config" / "Quillon", "not a folder");
    const CFtpLoginInfo info = FilledRecord();
    // The text starts filled, so the check after the throw can see that a failing write leaves it
    // untouched.
    std::string out = "before";
    try {
        info.WriteAttributes(out);
        ADD_FAILURE() << "the write went through: " << out;
    } catch (const CMarkupWriteError& e) {
        const std::string why = e.what();
        EXPECT_NE(why.find("ftp.example.test"), std::string::npos) << why;
        // The reason points at the key's folder and never contains the password.
        EXPECT_NE(why.find("Quillon"), std::string::npos) << "the reason names the key: " << why;
        EXPECT_EQ(why.find("S3cret"), std::string::npos) << why;
    }
    EXPECT_EQ(out, "before") << "nothing is written";
    EXPECT_EQ(info.GetPassword(), "S3cret'<&>pw") << "the record in memory keeps it";

    // A whole element is taken back out of the text, whatever was written before the failure.
    CObjNode node("n", 1);
    std::string markup = "kept";
    EXPECT_THROW(
        {
            node.ToMarkup(markup);
            info.ToMarkup(markup);
        },
        CMarkupWriteError);
    // Built by writing only the node after "kept", so the thrown-out element of info must leave no
    // trace in markup.
    std::string expected = "kept";
    node.ToMarkup(expected);
    EXPECT_EQ(markup, expected);

    // An empty password needs no key.
    CFtpLoginInfo empty = FilledRecord();
    empty.SetPassword("");
    std::string pairs;
    empty.WriteAttributes(pairs);
    // With an empty password the pair is written empty, even while the key folder is blocked.
    EXPECT_NE(pairs.find(" ftp_pwd='' "), std::string::npos) << pairs;
}

TEST(FtpLoginInfoTest, IsEqualComparesOnlyTheConnectionFields)
{
    // Description, passive mode, retries, retry delay, attempt, anonymous and the letter case of
    // the remote path do not count. The password, host name, host address and login name are
    // compared with letter case, and port 21 differs from 2121.
    const struct {
        const char* name;
        std::function<void(CFtpLoginInfo&)> change;
        bool equal;
    } cases[] = {
        {"description", [](CFtpLoginInfo& i) { i.SetDescription("other"); }, true},
        {"passive mode", [](CFtpLoginInfo& i) { i.SetPassiveMode(1); }, true},
        {"retries", [](CFtpLoginInfo& i) { i.SetRetries(9); }, true},
        {"retry delay", [](CFtpLoginInfo& i) { i.SetRetryDelay(1); }, true},
        {"attempt", [](CFtpLoginInfo& i) { i.SetAttempt(1); }, true},
        {"anonymous", [](CFtpLoginInfo& i) { i.SetAnonymous(0); }, true},
        {"remote path case", [](CFtpLoginInfo& i) { i.SetRemotePath(CFtpPath("/PUB/In/")); }, true},
        {"password case", [](CFtpLoginInfo& i) { i.SetPassword("s3cret'<&>pw"); }, false},
        {"host name", [](CFtpLoginInfo& i) { i.SetHostName("backup site"); }, false},
        {"host address", [](CFtpLoginInfo& i) { i.SetHostAddress("ftp2.example.test"); }, false},
        {"login name", [](CFtpLoginInfo& i) { i.SetLoginName("Backup"); }, false},
        {"port", [](CFtpLoginInfo& i) { i.SetPort(21); }, false},
        {"remote path", [](CFtpLoginInfo& i) { i.SetRemotePath(CFtpPath("/pub/out/")); }, false},
    };
    const CFtpLoginInfo base = FilledRecord();
    for (const auto& c : cases) {
        CFtpLoginInfo changed(base);
        c.change(changed);
        EXPECT_EQ(changed.IsEqual(base), c.equal) << c.name;
        // Both directions are checked, so IsEqual must be symmetric for every case.
        EXPECT_EQ(base.IsEqual(changed), c.equal) << c.name;
    }
    // A plain CObj of another type is never equal.
    EXPECT_FALSE(base.IsEqual(CObj()));
}

TEST(FtpLoginInfoTest, IsEmptyLooksOnlyAtTheHostAddress)
{
    CFtpLoginInfo info;
    info.SetHostName("named");
    info.SetLoginName("user");
    // Host name and login name alone still count as empty.
    EXPECT_TRUE(info.IsEmpty());
    info.SetHostAddress("h");
    EXPECT_FALSE(info.IsEmpty());
}

TEST(FtpLoginInfoTest, NumbersReadLikeAtoi)
{
    // Leading digits are read and the rest ignored, leading blanks are skipped, empty or
    // non-numeric text gives 0, and a negative port is kept.
    const struct {
        const char* value;
        int port;
    } cases[] = {{"abc", 0}, {"21abc", 21}, {" 990", 990}, {"", 0}, {"-5", -5}};
    for (const auto& c : cases) {
        const CFtpLoginInfo info = ReadBack(std::string(" ftp_port='") + c.value + "' ");
        EXPECT_EQ(info.GetPort(), c.port) << "'" << c.value << "'";
    }
}

TEST(FtpLoginInfoTest, ReadAttributeRefusesForeignKeys)
{
    CFtpLoginInfo info;
    // "ftp_attempt" is refused like a foreign key, since the attempt count is never written as a
    // pair.
    EXPECT_FALSE(info.ReadAttribute("tf-zip-pwd", "x"));
    EXPECT_FALSE(info.ReadAttribute("ftp_attempt", "1"));
    EXPECT_TRUE(info.ReadAttribute("ftp_descr", "d"));
    EXPECT_EQ(info.GetDescription(), "d");
}

TEST(FtpLoginInfoTest, DisplayTextsNeverHoldThePassword)
{
    TempHome home;
    const CFtpLoginInfo info = FilledRecord();
    std::string stored;
    info.WriteAttributes(stored);
    // Takes the "QSB1:" tag plus the next fifteen characters of the stored value, so a text that
    // leaks even the start of the protected form is caught.
    const std::string protectedForm = stored.substr(stored.find("QSB1:"), 20);
    const std::string texts[] = {info.GetInfoText(), info.GetUrl(), info.GetHostAndPath()};
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("S3cret"), std::string::npos) << text;
        EXPECT_EQ(text.find(EncodeFtpPassword(info.GetPassword())), std::string::npos) << text;
        EXPECT_EQ(text.find(protectedForm), std::string::npos) << text;
        EXPECT_EQ(text.find("QSB1:"), std::string::npos) << text;
    }
    // Five lines joined by CR LF with none after the last; password, port and retry fields are
    // left out.
    EXPECT_EQ(info.GetInfoText(),
        " - Host Name:.....'Backup site'\r\n"
        " - Description:...'nightly upload'\r\n"
        " - Host Address:..'ftp.example.test'\r\n"
        " - Login Name:....'backup'\r\n"
        " - Remote Path:...'/pub/in/'");
    EXPECT_EQ(info.GetUrl(), "ftp://ftp.example.test//pub/in/");
    // Here host and path are joined directly, with no separator added.
    EXPECT_EQ(info.GetHostAndPath(), "ftp.example.test/pub/in/");
}

TEST(FtpLoginInfoTest, CopiesAreDeep)
{
    CFtpLoginInfo original = FilledRecord();
    // Clone hands back a CObj that the caller owns; the dynamic_cast checks that its real type is
    // CFtpLoginInfo.
    std::unique_ptr<CObj> clone(original.Clone());
    CFtpLoginInfo* copy = dynamic_cast<CFtpLoginInfo*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // Changing the original after cloning must not reach the copy's path or password.
    original.SetRemotePath(CFtpPath("/elsewhere/"));
    original.SetPassword("changed");
    EXPECT_EQ(copy->GetRemotePath().GetPath(), "/pub/in/");
    EXPECT_EQ(copy->GetPassword(), "S3cret'<&>pw");
    EXPECT_EQ(copy->GetRetries(), 5);
    // Reset brings back every default, as seen in the first test.
    original.Reset();
    EXPECT_EQ(original.GetPort(), 21);
    EXPECT_EQ(original.GetPassiveMode(), 1);
    EXPECT_TRUE(original.GetPassword().empty());
    EXPECT_TRUE(original.GetRemotePath().GetPath().empty());
}

TEST(FtpPasswordCodingTest, EncodeTable)
{
    // The first byte is written as two uppercase hex digits, and each later byte XORed with the
    // plain byte before it. For example "abc": 0x61, then 0x62^0x61 = 03, then 0x63^0x62 = 01,
    // giving "610301".
    const struct {
        std::string plain;
        const char* coded;
    } cases[] = {{"", ""}, {"a", "61"}, {"abc", "610301"}, {"aa", "6100"},
        {"\xFF\x01", "FFFE"}};
    for (const auto& c : cases)
        EXPECT_EQ(EncodeFtpPassword(c.plain), c.coded) << "'" << c.plain << "'";
}

TEST(FtpPasswordCodingTest, DecodeTable)
{
    // Blanks, "-", ":", ",", ".", "/", CR and LF are skipped between groups, and both letter cases
    // are read. "6161" gives 0x61 then 0x61^0x61 = 0, which ends the text, and "6g03" reads 6,
    // then 0x03^0x06 = 0x05.
    const struct {
        const char* coded;
        std::string plain;
    } cases[] = {
        {"610301", "abc"},
        {"61-03-01", "abc"},
        {"61 03 01", "abc"},
        {"61:03,01.", "abc"},
        {"61/03\r\n01", "abc"},
        {"6a", "j"},
        {"6A", "j"},
        {"", ""},
        {" -:,./\r\n", ""},
        {"6", "\x06"},
        {"6161", "a"},    // the chain yields a zero byte: the password ends there
        {"zz61", ""},     // a group without a hexadecimal digit reads as 0
        {"6g03", "\x06\x05"}, // reading stops at the first character that is no digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeFtpPassword(c.coded), c.plain) << "'" << c.coded << "'";
}

TEST(FtpPasswordCodingTest, LongPasswordsDecodeWhole)
{
    std::string plain;
    // 300 characters cycling over 90 printable ones; neighbours always differ, so the XOR chain
    // never yields a zero byte that would end the decoded text early.
    for (int i = 0; i < 300; ++i)
        plain += static_cast<char>('!' + i % 90);
    const std::string coded = EncodeFtpPassword(plain);
    // Two hex digits per byte: 300 bytes give 600 characters.
    ASSERT_EQ(coded.size(), 600u);
    EXPECT_EQ(DecodeFtpPassword(coded), plain);
    EXPECT_EQ(ReadBack(" ftp_pwd='" + coded + "' ").GetPassword(), plain);
}

// When an append does not fit, the size grows by 1025 for small appends (4 + 1025 = 1029 after ten
// bytes) and by the length plus one for large ones (2000 bytes add 2001). This leaves room for a
// zero after the used bytes.
TEST(ByteBufferTest, GrowthFollowsTheAppendRule)
{
    CByteBuffer buffer;
    buffer.Allocate(4);
    buffer.Append("abcd", 4);
    EXPECT_EQ(buffer.GetUsed(), 4u);
    EXPECT_EQ(buffer.GetSize(), 4u);
    buffer.Append("0123456789", 10);
    EXPECT_EQ(buffer.GetSize(), 4u + 1025u);
    EXPECT_EQ(buffer.GetUsed(), 14u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData())), "abcd0123456789");

    // Fills exactly the free room, so no growth happens and used equals size.
    const std::string big(buffer.GetSize() - buffer.GetUsed(), 'x');
    buffer.Append(big.data(), big.size()); // exactly fills it
    EXPECT_EQ(buffer.GetUsed(), buffer.GetSize());
    const size_t full = buffer.GetSize();
    const std::string more(2000, 'y');
    buffer.Append(more.data(), more.size());
    EXPECT_EQ(buffer.GetSize(), full + 2001);
    EXPECT_EQ(buffer.GetUsed(), full + 2000);
    // The extra byte from the growth holds a terminating zero right after the used bytes.
    EXPECT_EQ(buffer.GetData()[buffer.GetUsed()], 0);

    buffer.Append("z", 0); // nothing
    EXPECT_EQ(buffer.GetUsed(), full + 2000);
    buffer.Free();
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetUsed(), 0u);
    // Free leaves no storage at all, not merely an empty one.
    EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST(ByteBufferTest, TextAllocateGrowAndHex)
{
    // Built from text, the size is the length plus one, with a zero after the used bytes.
    CByteBuffer text(std::string("AB"));
    EXPECT_EQ(text.GetSize(), 3u);
    EXPECT_EQ(text.GetUsed(), 2u);
    EXPECT_EQ(text.GetData()[2], 0);
    // Only used bytes are shown, and the separator follows every byte including the last.
    EXPECT_EQ(BytesToHex(text, ""), "4142");
    EXPECT_EQ(BytesToHex(text, "-"), "41-42-");

    // Grow adds to the size and keeps the used count and content.
    text.Grow(5);
    EXPECT_EQ(text.GetSize(), 8u);
    EXPECT_EQ(text.GetUsed(), 2u);
    EXPECT_EQ(BytesToHex(text, " "), "41 42 ");

    text.Allocate(8); // same size: zeroed, nothing used
    EXPECT_EQ(text.GetUsed(), 0u);
    EXPECT_EQ(text.GetData()[0], 0);
    text.Allocate(0);
    EXPECT_EQ(text.GetSize(), 0u);
    EXPECT_EQ(text.GetUsed(), 0u);
    text.Append("q", 1); // grows from nothing
    // Growing from nothing follows the same rule: one byte needs the 1025 minimum.
    EXPECT_EQ(text.GetSize(), 1025u);
    EXPECT_EQ(BytesToHex(text, ""), "71");

    CByteBuffer moved(std::move(text));
    EXPECT_EQ(moved.GetUsed(), 1u);
    EXPECT_EQ(text.GetSize(), 0u); // a moved-from buffer is empty
}

} // namespace
