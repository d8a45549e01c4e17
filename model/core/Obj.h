#pragma once
// Base of every persistent data object: a factory, a copy, a reset and the writer and reader of
// the NODE mark-up attributes.

#include <cstdint>
#include <string>

class CObj {
public:
    CObj() = default;
    CObj(const CObj& other) = default;
    CObj& operator=(const CObj& other) = default;

    virtual ~CObj() = default;
    // A new object of the same class holding this object's values.
    CObj* Clone() const;
    virtual CObj* CreateNew() const;
    virtual void Destroy();
    virtual void Reset();
    virtual void SetDefaults();
    virtual void CopyFrom(const CObj& other);
    virtual bool IsEqual(const CObj& other) const;
    virtual void WriteOpenTag(std::string& out) const;
    // May throw CMarkupWriteError when a value cannot be written as it must be.
    virtual void WriteAttributes(std::string& out) const;
    virtual void WriteChildren(std::string& out) const;
    virtual void WriteCloseTag(std::string& out) const;
    // Appends one whole element (open tag, attributes, ">", children, close tag) to out. When a
    // writer throws, out is left as it was.
    void ToMarkup(std::string& out) const;
    virtual bool FromMarkup(const std::string& markup);
    // Takes one attribute; key is already lower-cased. TRUE when the class knows the key.
    virtual bool ReadAttribute(const std::string& key, const std::string& value);
    // Reads a text of key='value' pairs, each offered to ReadAttribute.
    virtual void ParseAttributes(const std::string& attributes);

    uint32_t GetModified() const { return m_nModified; }
    void SetModified(uint32_t modified) { m_nModified = modified; }
    int32_t GetSpare() const { return m_nSpare; }
    void SetSpare(int32_t spare) { m_nSpare = spare; }
    const std::string& GetText() const { return m_strText; }
    void SetText(const std::string& text) { m_strText = text; }

protected:
    uint32_t m_nModified = 0;
    int32_t m_nSpare = 0;
    std::string m_strText;
};

// " key='value' " with the value escaped for the mark-up.
std::string FormatAttribute(const std::string& key, const std::string& value);
// " key='%d' ".
std::string FormatIntAttribute(const std::string& key, int value);

// A value may not hold a quote (it would end the value) or ">" (it would end the tag), so the
// writer turns "'", ">" and "&" into "&#39;", "&#62;" and "&#38;". The reader decodes exactly these
// three, so every file written without escapes still reads as before.
std::string EscapeMarkupValue(const std::string& value);
std::string UnescapeMarkupValue(const std::string& value);
