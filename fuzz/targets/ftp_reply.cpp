// The server's replies on the control connection, in pieces of any size. The replies do not
// depend on where the bytes were cut; every reply is framed the way the protocol frames it; and
// a new request starts from nothing of what came before.
//
// Input: one byte choosing the size of the pieces, then the bytes from the server.

#include "FuzzSupport.h"
#include "engine/ftp/FtpReplyReader.h"

#include <algorithm>

using quillon::CFtpReplyReader;
using quillon::FtpReply;
using quillon::fuzz::Printable;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithCode(const std::string& line, int code)
{
    return line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2])
        && std::stoi(line.substr(0, 3)) == code;
}

bool Ends(const std::string& line, int code)
{
    return StartsWithCode(line, code) && (line.size() == 3 || line[3] == ' ');
}

bool SameReplies(const std::vector<FtpReply>& a, const std::vector<FtpReply>& b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const FtpReply& x, const FtpReply& y) {
            return x.code == y.code && x.lines == y.lines;
        });
}

void CheckFraming(const CFtpReplyReader& reader, const std::string& bytes)
{
    size_t lines = 0;
    for (const FtpReply& reply : reader.GetReplies()) {
        const auto detail = [&] {
            return "bytes: " + Printable(bytes)
                + "\nreply: " + Printable(quillon::JoinReplyLines(reply, "|"));
        };
        FUZZ_CHECK(!reply.lines.empty() && reply.code >= 0 && reply.code <= 999, detail());
        FUZZ_CHECK(StartsWithCode(reply.lines.front(), reply.code), detail());
        const bool multiLine = reply.lines.front().size() > 3 && reply.lines.front()[3] == '-';
        FUZZ_CHECK(multiLine == (reply.lines.size() > 1), detail());
        for (size_t i = 1; i + 1 < reply.lines.size(); ++i)
            FUZZ_CHECK(!Ends(reply.lines[i], reply.code), detail());
        if (multiLine)
            FUZZ_CHECK(Ends(reply.lines.back(), reply.code), detail());
        for (const std::string& line : reply.lines)
            FUZZ_CHECK(line.find('\n') == std::string::npos, detail());
        lines += reply.lines.size();
    }
    FUZZ_CHECK(lines <= size_t(std::count(bytes.begin(), bytes.end(), '\n')), Printable(bytes));
    if (!reader.GetReplies().empty())
        FUZZ_CHECK(
            reader.GetLastReply() == quillon::JoinReplyLines(reader.GetReplies().back(), "\r\n"),
            Printable(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 16) + 1;
    const std::string bytes = quillon::fuzz::AsText(data + 1, size - 1);

    CFtpReplyReader whole;
    whole.Take(bytes);
    CheckFraming(whole, bytes);
    quillon::FeaturesOfferMlsd(whole.GetReplies());

    CFtpReplyReader pieces;
    for (size_t at = 0; at < bytes.size(); at += piece)
        pieces.Take(std::string_view(bytes).substr(at, piece));
    FUZZ_CHECK(SameReplies(whole.GetReplies(), pieces.GetReplies())
            && whole.GetLastReply() == pieces.GetLastReply(),
        "bytes: " + Printable(bytes) + "\npieces of " + std::to_string(piece));

    // A new request in the middle: what follows reads as it would on a fresh connection, and
    // the last reply stays until a new one is complete.
    const size_t cut = bytes.size() / 2;
    CFtpReplyReader restarted;
    restarted.Take(std::string_view(bytes).substr(0, cut));
    const std::string before = restarted.GetLastReply();
    restarted.BeginOperation();
    restarted.Take(std::string_view(bytes).substr(cut));
    CFtpReplyReader fresh;
    fresh.Take(std::string_view(bytes).substr(cut));
    FUZZ_CHECK(SameReplies(restarted.GetReplies(), fresh.GetReplies()),
        "bytes: " + Printable(bytes) + "\nnew request at " + std::to_string(cut));
    FUZZ_CHECK(
        restarted.GetLastReply() == (fresh.GetReplies().empty() ? before : fresh.GetLastReply()),
        "bytes: " + Printable(bytes) + "\nnew request at " + std::to_string(cut));
    return 0;
}
