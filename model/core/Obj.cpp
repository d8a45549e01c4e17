/*
 * Gives every persistent object a virtual factory, copy and reset, and writes or reads it as one
 * NODE mark-up element. ToMarkup calls the four Write hooks in a fixed order that derived classes
 * fill in. ParseAttributes splits an attribute text and hands each decoded pair to ReadAttribute.
 */
#include "model/core/Obj.h"

#include "model/core/TextUtils.h"
#include "platform/text/StrUtil.h"

using quillon::StrFormat;

// CreateNew is virtual, so the copy has the most derived class and that class's CopyFrom also
// takes the derived fields.
CObj* CObj::Clone() const
{
    CObj* copy = CreateNew();
    copy->CopyFrom(*this);
    return copy;
}

CObj* CObj::CreateNew() const
{
    return new CObj();
}

void CObj::Destroy()
{
    delete this;
}

void CObj::Reset()
{
    m_nModified = 0;
    m_nSpare = 0;
    m_strText.clear();
}

void CObj::SetDefaults() {}

void CObj::CopyFrom(const CObj& other)
{
    m_nModified = other.m_nModified;
    m_nSpare = other.m_nSpare;
    m_strText = other.m_strText;
}

bool CObj::IsEqual(const CObj&) const
{
    return false;
}

// The tag is left open with a trailing blank, because ToMarkup writes the attributes next and only
// then the ">".
void CObj::WriteOpenTag(std::string& out) const
{
    out += "\r\n<CObj ";
}

void CObj::WriteAttributes(std::string&) const {}

void CObj::WriteChildren(std::string&) const {}

void CObj::WriteCloseTag(std::string& out) const
{
    out += "</CObj>";
}

void CObj::ToMarkup(std::string& out) const
{
    // Every part goes straight into the one text: an element built apart and then appended
    // would copy each subtree once for every ancestor above it.
    const size_t start = out.size();
    try {
        WriteOpenTag(out);
        WriteAttributes(out);
        out += ">";
        WriteChildren(out);
        WriteCloseTag(out);
    } catch (...) {
        out.resize(start);
        throw;
    }
}

bool CObj::FromMarkup(const std::string&)
{
    return false;
}

bool CObj::ReadAttribute(const std::string&, const std::string&)
{
    return false;
}

void CObj::ParseAttributes(const std::string& attributes)
{
    // SetDefaults runs first, so a key missing from the text keeps its default rather than a value
    // left over from earlier.
    SetDefaults();
    size_t pos = 0;
    while (pos < attributes.size()) {
        const std::string key =
            quillon::ToLowerAscii(TrimCopy(SplitAtFirstOf(attributes, pos, "=")));
        // Skips to the opening quote, and the next split reads up to the closing one: "Key =
        // 'a&#39;b'" gives key "key" and value "a'b". Text after the last value, such as the blank
        // FormatAttribute writes, reaches ReadAttribute as an empty key with an empty value.
        SplitAtFirstOf(attributes, pos, "'");
        const std::string value = TrimCopy(SplitAtFirstOf(attributes, pos, "'"));
        ReadAttribute(key, UnescapeMarkupValue(value));
    }
}

std::string FormatAttribute(const std::string& key, const std::string& value)
{
    return " " + key + "='" + EscapeMarkupValue(value) + "' ";
}

std::string FormatIntAttribute(const std::string& key, int value)
{
    return StrFormat(" %s='%d' ", key.c_str(), value);
}

std::string EscapeMarkupValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\'': out += "&#39;"; break;
        case '>': out += "&#62;"; break;
        case '&': out += "&#38;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string UnescapeMarkupValue(const std::string& value)
{
    // Because "&" is escaped as well, a literal "&#39;" in a value survives: it is written as
    // "&#38;#39;" and decodes back to "&#39;".
    if (value.find("&#") == std::string::npos)
        return value;
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        if (value.compare(i, 5, "&#39;") == 0) {
            out += '\'';
            i += 5;
        } else if (value.compare(i, 5, "&#62;") == 0) {
            out += '>';
            i += 5;
        } else if (value.compare(i, 5, "&#38;") == 0) {
            out += '&';
            i += 5;
        } else {
            out += value[i++];
        }
    }
    return out;
}
