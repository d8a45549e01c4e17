#pragma once
// Reads the server's replies on the control connection from the bytes as they arrive, in pieces
// of any size: a reply is one line "123 text", or "123-text" followed by lines up to one that
// begins with the same code and a blank. Lines before a reply's first line that do not begin
// with three digits are skipped. Apart from the transport, so its reading can be tried on any
// bytes without a server.

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct FtpReply {
    int code = 0;                   // the three digits of the first line
    std::vector<std::string> lines; // every line, without its CR LF
};

class CFtpReplyReader {
public:
    // Starts the replies of a new request: those complete so far and any half-received line or
    // reply are dropped; the last reply stays.
    void BeginOperation();
    // Takes the next bytes from the server.
    void Take(std::string_view bytes);

    // The replies completed since BeginOperation, in order.
    const std::vector<FtpReply>& GetReplies() const { return m_replies; }
    // The last complete reply, its lines joined by CR LF; empty before the first.
    const std::string& GetLastReply() const { return m_lastReply; }

private:
    void TakeLine(std::string line);

    std::string m_line;
    FtpReply m_pending;
    std::vector<FtpReply> m_replies;
    std::string m_lastReply;
};

// The lines of a reply joined by the separator.
std::string JoinReplyLines(const FtpReply& reply, const char* separator);

// TRUE when one of the replies is a FEAT answer (211) naming MLST or MLSD among its features.
bool FeaturesOfferMlsd(const std::vector<FtpReply>& replies);

} // namespace quillon
