/*
 * Consumes a working copy of a text from either end. Each call removes what it returns from
 * m_strRest, together with the delimiter or brackets around it, so later calls see only the
 * remainder. The non-empty variants and SplitAll repeat the single-token calls until a token or
 * the end is reached.
 */
#include "model/StringTokenizer.h"

#include "platform/StrUtil.h"

CStringTokenizer::CStringTokenizer(const std::string& text, bool trim)
    : m_strRest(trim ? quillon::TrimAscii(text) : text)
{
}

// A null pointer is taken as empty text; this form always trims.
CStringTokenizer::CStringTokenizer(const char* text)
    : m_strRest(quillon::TrimAscii(text ? text : ""))
{
}

std::string CStringTokenizer::GetNextToken(const std::string& delimiters)
{
    const size_t pos = m_strRest.find_first_of(delimiters);
    std::string token;
    if (pos == std::string::npos) {
        // With no delimiter left, the whole rest is the token and the rest becomes empty, which
        // ends the loops below.
        token.swap(m_strRest);
    } else {
        token = m_strRest.substr(0, pos);
        // Drops the token and the one delimiter after it; for "a,,b" with "," the calls give "a",
        // then "", then "b".
        m_strRest.erase(0, pos + 1);
    }
    return token;
}

std::string CStringTokenizer::GetNextNonEmptyToken(const std::string& delimiters)
{
    while (!m_strRest.empty()) {
        std::string token = GetNextToken(delimiters);
        if (!token.empty())
            return token;
    }
    return std::string();
}

std::string CStringTokenizer::GetLastToken(const std::string& delimiters)
{
    const size_t pos = m_strRest.find_last_of(delimiters);
    std::string token;
    if (pos == std::string::npos) {
        token.swap(m_strRest);
    } else {
        token = m_strRest.substr(pos + 1);
        // Erasing from pos removes the delimiter along with the token; for "a,b" the call gives
        // "b" and leaves "a".
        m_strRest.erase(pos);
    }
    return token;
}

std::string CStringTokenizer::GetLastNonEmptyToken(const std::string& delimiters)
{
    while (!m_strRest.empty()) {
        std::string token = GetLastToken(delimiters);
        if (!token.empty())
            return token;
    }
    return std::string();
}

void CStringTokenizer::SplitAll(const std::string& delimiters, std::vector<std::string>& parts)
{
    while (!m_strRest.empty()) {
        std::string token = GetNextNonEmptyToken(delimiters);
        if (!token.empty())
            parts.push_back(std::move(token));
    }
}

std::string CStringTokenizer::TakeFront(int count)
{
    if (count <= 0)
        return std::string();
    // A count past the end is clamped, so "abc" with 5 gives "abc" and leaves nothing.
    const size_t n = std::min(static_cast<size_t>(count), m_strRest.size());
    std::string front = m_strRest.substr(0, n);
    m_strRest.erase(0, n);
    return front;
}

std::string CStringTokenizer::TakeBack(int count)
{
    if (count <= 0)
        return std::string();
    const size_t n = std::min(static_cast<size_t>(count), m_strRest.size());
    std::string back = m_strRest.substr(m_strRest.size() - n);
    m_strRest.erase(m_strRest.size() - n);
    return back;
}

std::string CStringTokenizer::GetNextTag()
{
    const size_t open = m_strRest.find('<');
    const size_t close = m_strRest.find('>');
    // The first '<' and the first '>' are found separately. When '>' comes first, or the brackets
    // are empty, nothing is taken and the rest is unchanged.
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return std::string();
    std::string tag = m_strRest.substr(open + 1, close - open - 1);
    // Text before '<' is dropped too: "x<ab>y" gives "ab" and leaves "y".
    m_strRest.erase(0, close + 1);
    return tag;
}

std::string CStringTokenizer::GetLastParenthesized()
{
    const size_t open = m_strRest.rfind('(');
    const size_t close = m_strRest.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return std::string();
    std::string inner = m_strRest.substr(open + 1, close - open - 1);
    // Everything from the last '(' on goes, text after ')' included: "f(a)(b) z" gives "b" and
    // leaves "f(a)".
    m_strRest.erase(open);
    return inner;
}

std::string CStringTokenizer::TrimRest()
{
    m_strRest = quillon::TrimAscii(m_strRest);
    return m_strRest;
}
