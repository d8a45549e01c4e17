/*
 * Keeps the unread rest of a text as a string plus a start position. Tokens taken from the front
 * move the position, and tokens taken from the back erase the tail. Searches from the back still
 * scan the whole string, so they check the found position against the consumed part.
 */
#include "model/core/StringTokenizer.h"

#include "model/core/TextUtils.h"
#include "platform/text/StrUtil.h"

#include <algorithm>

CStringTokenizer::CStringTokenizer(const std::string& text, bool trim)
    : m_strText(trim ? quillon::TrimAscii(text) : text)
{
}

CStringTokenizer::CStringTokenizer(const char* text)
    : m_strText(quillon::TrimAscii(text ? text : ""))
{
}

std::string CStringTokenizer::GetNextToken(const std::string& delimiters)
{
    return SplitAtFirstOf(m_strText, m_nPos, delimiters);
}

std::string CStringTokenizer::GetNextNonEmptyToken(const std::string& delimiters)
{
    return GetNextNonEmptyPart(m_strText, m_nPos, delimiters);
}

std::string CStringTokenizer::GetLastToken(const std::string& delimiters)
{
    if (IsEmpty())
        return std::string();
    const size_t pos = m_strText.find_last_of(delimiters);
    std::string token;
    // A last delimiter before the position lies in text already consumed, so the whole rest
    // becomes the token and the tokenizer empties. Otherwise the delimiter goes with the token:
    // rest "a/b/c" gives "c" and leaves "a/b".
    if (pos == std::string::npos || pos < m_nPos) {
        token = m_strText.substr(m_nPos);
        m_strText.clear();
        m_nPos = 0;
    } else {
        token = m_strText.substr(pos + 1);
        m_strText.erase(pos);
    }
    return token;
}

std::string CStringTokenizer::GetLastNonEmptyToken(const std::string& delimiters)
{
    // The loop ends because every GetLastToken shortens the rest by at least one delimiter or
    // empties it.
    while (!IsEmpty()) {
        std::string token = GetLastToken(delimiters);
        if (!token.empty())
            return token;
    }
    return std::string();
}

void CStringTokenizer::SplitAll(const std::string& delimiters, std::vector<std::string>& parts)
{
    while (!IsEmpty()) {
        std::string token = GetNextNonEmptyToken(delimiters);
        if (!token.empty())
            parts.push_back(std::move(token));
    }
}

std::string CStringTokenizer::TakeFront(int count)
{
    if (count <= 0)
        return std::string();
    const size_t n = std::min(static_cast<size_t>(count), m_strText.size() - m_nPos);
    std::string front = m_strText.substr(m_nPos, n);
    m_nPos += n;
    return front;
}

std::string CStringTokenizer::TakeBack(int count)
{
    if (count <= 0)
        return std::string();
    const size_t n = std::min(static_cast<size_t>(count), m_strText.size() - m_nPos);
    // n never exceeds the remainder, so the erase cannot reach into consumed text.
    std::string back = m_strText.substr(m_strText.size() - n);
    m_strText.erase(m_strText.size() - n);
    return back;
}

std::string CStringTokenizer::GetNextTag()
{
    const size_t open = m_strText.find('<', m_nPos);
    const size_t close = m_strText.find('>', m_nPos);
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return std::string();
    std::string tag = m_strText.substr(open + 1, close - open - 1);
    // Text before the "<" is skipped along with the tag: rest "ab<x y>cd" gives "x y" and leaves
    // "cd".
    m_nPos = close + 1;
    return tag;
}

std::string CStringTokenizer::GetLastParenthesized()
{
    const size_t open = m_strText.rfind('(');
    const size_t close = m_strText.rfind(')');
    // A ")" that stands before the "(" fails the last test. Text after the ")" is dropped as well:
    // "f(a)(b) x" gives "b" and leaves "f(a)".
    if (open == std::string::npos || close == std::string::npos || open < m_nPos
        || close <= open + 1)
        return std::string();
    std::string inner = m_strText.substr(open + 1, close - open - 1);
    m_strText.erase(open);
    return inner;
}

std::string CStringTokenizer::TrimRest()
{
    // Drops the consumed part for good, so later searches from the back see only the rest.
    m_strText = quillon::TrimAscii(std::string_view(m_strText).substr(m_nPos));
    m_nPos = 0;
    return m_strText;
}
