/*
 * Checks the reply reader that frames control-connection bytes into FTP replies. A line ends at LF
 * with one CR before it removed. A reply is either a single line "ddd " or a bare "ddd", or a run
 * from "ddd-" to the next line starting with the same three digits and a space. Lines before a
 * reply are dropped. Each case is fed both whole and one byte at a time and must give the same
 * replies. The tests also cover clearing the reader between requests and finding MLSD in a feature
 * list.
 */
#include "engine/ftp/FtpReplyReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

namespace {

struct ReplyCase {
    const char* what;
    std::string bytes;
    // Each inner vector holds the lines of one complete reply, with their line ends removed; an
    // empty outer vector means no reply is complete yet.
    std::vector<std::vector<std::string>> replies; // the lines of each complete reply
};

// In "421 bye\r\r\n" only the CR right before the LF is stripped, so one "\r" stays in the line;
// bytes without a final line end yield no line and no reply.
const ReplyCase kReplies[] = {
    {"one line", "220 ready\r\n", {{"220 ready"}}},
    {"LF alone ends a line", "220 ready\n331 password\n", {{"220 ready"}, {"331 password"}}},
    {"the code alone", "200\r\n", {{"200"}}},
    {"FEAT",
     "211-Features:\r\n MLST type*;size*;\r\n UTF8\r\n211 End\r\n",
     {{"211-Features:", " MLST type*;size*;", " UTF8", "211 End"}}},
    {"inner lines with other codes or a dash do not end it",
     "230-Welcome\r\n123 other code\r\n230-still going\r\n2300 four digits\r\n230 \r\n",
     {{"230-Welcome", "123 other code", "230-still going", "2300 four digits", "230 "}}},
    {"lines before a reply are skipped", "garbage\r\n22\r\n\r\n550 No such file.\r\n",
     {{"550 No such file."}}},
    {"an unfinished reply is not a reply", "220-partial\r\n220-still\r\n", {}},
    {"a line without its end is not a line", "220 ready", {}},
    {"only one CR goes with the LF", "421 bye\r\r\n", {{"421 bye\r"}}},
};

// Reduces each reply to its lines so that a case can be compared by value with its table entry.
std::vector<std::vector<std::string>> LinesOf(const CFtpReplyReader& reader)
{
    std::vector<std::vector<std::string>> lines;
    for (const FtpReply& reply : reader.GetReplies())
        lines.push_back(reply.lines);
    return lines;
}

} // namespace

TEST(FtpReplyReader, FramesRepliesWhereverTheBytesAreCut)
{
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.what);
        CFtpReplyReader whole;
        whole.Take(c.bytes);
        EXPECT_EQ(LinesOf(whole), c.replies);
        CFtpReplyReader byByte;
        // Feeding single bytes checks that a line or reply cut at any point is taken up again by
        // the next Take.
        for (const char byte : c.bytes)
            byByte.Take(std::string_view(&byte, 1));
        EXPECT_EQ(LinesOf(byByte), c.replies);
        // The code is the number in the first three characters of the reply's first line, e.g. 211
        // for the FEAT case.
        for (size_t i = 0; i < whole.GetReplies().size(); ++i)
            EXPECT_EQ(whole.GetReplies()[i].code, std::stoi(c.replies[i][0].substr(0, 3)));
    }
}

TEST(FtpReplyReader, ANewRequestDropsHalfAReplyButKeepsTheLastOne)
{
    CFtpReplyReader reader;
    // "150-half" has no line end, so the last reply is still the 230 one, its two lines joined by
    // CRLF.
    reader.Take("230-Welcome\r\n230 in\r\n150-half");
    EXPECT_EQ(reader.GetLastReply(), "230-Welcome\r\n230 in");
    // BeginOperation empties the list of complete replies and drops the unfinished bytes, but
    // GetLastReply keeps the text of the last complete reply.
    reader.BeginOperation();
    EXPECT_TRUE(reader.GetReplies().empty());
    EXPECT_EQ(reader.GetLastReply(), "230-Welcome\r\n230 in");
    // The rest of the half line is not taken for a reply of its own.
    reader.Take(" more\r\n250 ok\r\n");
    // Only "250 ok" is framed, and it then replaces the 230 text as the last reply.
    ASSERT_EQ(reader.GetReplies().size(), 1u);
    EXPECT_EQ(reader.GetReplies()[0].code, 250);
    EXPECT_EQ(reader.GetLastReply(), "250 ok");
}

TEST(FtpReplyReader, MlsdIsOfferedByAFeatureListNamingIt)
{
    const struct {
        const char* bytes;
        bool mlsd;
    } cases[] = {
        {"211-Features:\r\n MLST type*;size*;\r\n211 End\r\n", true},
        {"211-Features:\r\n mlsd\r\n211 End\r\n", true},
        {"211-Features:\r\n SIZE\r\n MLSTX\r\n211 End\r\n", false},
        {"211 MLST on the only line\r\n", false},
        {"500 FEAT not understood\r\n", false},
        {"214-Help:\r\n MLST\r\n214 End\r\n", false},
    };
    for (const auto& c : cases) {
        CFtpReplyReader reader;
        reader.Take(c.bytes);
        EXPECT_EQ(FeaturesOfferMlsd(reader.GetReplies()), c.mlsd) << c.bytes;
    }
}
