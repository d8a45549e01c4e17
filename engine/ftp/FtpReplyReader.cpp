/*
 * Take buffers the incoming bytes and cuts off each complete LF-ended line, dropping a CR before
 * the LF. TakeLine grows the pending reply until its closing line, then moves it to the completed
 * list and refreshes the last-reply text. BeginOperation must come before each request, or that
 * request's replies would be mixed with earlier ones. FeaturesOfferMlsd scans completed replies
 * for a FEAT list.
 */
#include "engine/ftp/FtpReplyReader.h"

#include "platform/text/StrUtil.h"

namespace quillon {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsReplyStart(std::string_view line)
{
    return line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
}

int CodeOf(std::string_view line)
{
    // This is only called after IsReplyStart has checked the three digits: "226 ok" gives 2*100 +
    // 2*10 + 6 = 226.
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

} // namespace

void CFtpReplyReader::BeginOperation()
{
    m_line.clear();
    m_pending = FtpReply();
    m_replies.clear();
}

void CFtpReplyReader::Take(std::string_view bytes)
{
    m_line.append(bytes);
    size_t start = 0;
    size_t newline;
    while ((newline = m_line.find('\n', start)) != std::string::npos) {
        std::string line = m_line.substr(start, newline - start);
        start = newline + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        TakeLine(std::move(line));
    }
    // Bytes after the last LF stay buffered, so a line split across calls is joined: "22" and then
    // "6 ok\r\n" yield "226 ok".
    m_line.erase(0, start);
}

void CFtpReplyReader::TakeLine(std::string line)
{
    bool complete = false;
    if (m_pending.lines.empty()) {
        if (!IsReplyStart(line))
            return;
        m_pending.code = CodeOf(line);
        // "220 hi" or a bare "220" completes at once; "220-hi" opens a multi-line reply.
        complete = line.size() == 3 || line[3] != '-';
    } else {
        // Inside a multi-line reply, "220-x" or "221 y" is kept as text; only the same code
        // followed by a blank, or by nothing, closes the reply.
        complete = IsReplyStart(line) && CodeOf(line) == m_pending.code
            && (line.size() == 3 || line[3] == ' ');
    }
    m_pending.lines.push_back(std::move(line));
    if (!complete)
        return;
    m_lastReply = JoinReplyLines(m_pending, "\r\n");
    m_replies.push_back(std::move(m_pending));
    m_pending = FtpReply();
}

std::string JoinReplyLines(const FtpReply& reply, const char* separator)
{
    std::string text;
    for (const std::string& line : reply.lines) {
        if (!text.empty())
            text += separator;
        text += line;
    }
    return text;
}

bool FeaturesOfferMlsd(const std::vector<FtpReply>& replies)
{
    for (const FtpReply& reply : replies) {
        if (reply.code != 211)
            continue;
        // The first and last lines frame the list; a feature line begins with a blank.
        for (size_t i = 1; i < reply.lines.size(); ++i) {
            // A line such as " mlst type*;size*;" is trimmed and uppercased, and its name is the
            // text up to the first blank: "MLST".
            const std::string feature = ToUpperAscii(TrimAscii(reply.lines[i]));
            // MLST announces MLSD as well; a few servers name MLSD itself.
            const std::string name = feature.substr(0, feature.find(' '));
            if (name == "MLST" || name == "MLSD")
                return true;
        }
    }
    return false;
}

} // namespace quillon
