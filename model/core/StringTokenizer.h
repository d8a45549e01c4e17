#pragma once
// Splits a text at sets of delimiter characters, taking tokens from the front or from the back of
// the unread rest. Also scans the tags of the NODE mark-up.

#include <string>
#include <vector>

class CStringTokenizer {
public:
    // The rest is the text, trimmed of white space at both ends when trim is set.
    CStringTokenizer(const std::string& text, bool trim);
    // The rest is the text, always trimmed.
    explicit CStringTokenizer(const char* text);
    virtual ~CStringTokenizer() = default;

    // Text before the first delimiter of the set (the whole rest when there is none); the rest
    // keeps what follows that delimiter.
    std::string GetNextToken(const std::string& delimiters);
    std::string GetNextNonEmptyToken(const std::string& delimiters);
    // Text after the last delimiter (the whole rest when there is none); the rest keeps what
    // stands before it.
    std::string GetLastToken(const std::string& delimiters);
    std::string GetLastNonEmptyToken(const std::string& delimiters);
    // Appends every non-empty token to parts; the rest ends empty.
    void SplitAll(const std::string& delimiters, std::vector<std::string>& parts);
    std::string TakeFront(int count);
    std::string TakeBack(int count);
    // The text between the first "<" and the first ">" of the rest; empty (nothing consumed) when
    // there is no such pair or the ">" comes first.
    std::string GetNextTag();
    // The text between the last "(" and the last ")"; the rest loses everything from that "(".
    std::string GetLastParenthesized();
    std::string GetRemainder() const { return m_strText.substr(m_nPos); }
    // TRUE when nothing is left to read (cheaper than asking for the remainder).
    bool IsEmpty() const { return m_nPos >= m_strText.size(); }
    std::string TrimRest();

private:
    // The rest is m_strText from m_nPos on: taking from the front moves the position instead of
    // erasing, so reading a long mark-up text stays linear in its length.
    std::string m_strText;
    size_t m_nPos = 0;
};
