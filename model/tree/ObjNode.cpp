#include "model/tree/ObjNode.h"

#include "model/core/MarkupWriteError.h"
#include "model/core/StringTokenizer.h"
#include "model/app/SystemUtils.h"
#include "model/core/TextUtils.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileSystem.h"
#include "platform/system/Guid.h"
#include "platform/text/StrUtil.h"

#include <cerrno>
#include <cstring>

using quillon::StrFormat;

CObjNodeList::CObjNodeList() = default;

CObjNodeList::~CObjNodeList() = default;

CObjNode* CObjNodeList::CreateElement()
{
    return new CObjNode();
}

CObjNode::CObjNode() = default;

CObjNode::CObjNode(const std::string& name, int32_t type) : m_strName(name), m_nType(type) {}

CObjNode::~CObjNode() = default;

CObj* CObjNode::CreateNew() const
{
    return new CObjNode();
}

void CObjNode::Reset()
{
    CObj::Reset();
    m_strName.clear();
    m_nType = 0;
    m_nSibIndex = 0;
    m_nState = 0;
    m_strGuid.clear();
}

void CObjNode::CopyFrom(const CObj& other)
{
    CObj::CopyFrom(other);
    const auto* node = dynamic_cast<const CObjNode*>(&other);
    if (!node)
        return;
    m_strName = node->m_strName;
    m_strValue = node->m_strValue;
    m_nType = node->m_nType;
    m_nState = node->m_nState;
    m_nSibIndex = node->m_nSibIndex;
    m_strGuid = node->m_strGuid;
}

void CObjNode::WriteOpenTag(std::string& out) const
{
    out += "\r\n<NODE ";
}

void CObjNode::WriteAttributes(std::string& out) const
{
    std::string op;
    for (const auto& [key, value] : m_properties)
        op += key + "=" + value + ";";
    m_strOp = op;

    // One text for all pairs of this class: a blank before the first, one between pairs and one
    // after the last, so a subclass's own pair follows after two blanks.
    out += " ";
    out += "name='" + EscapeMarkupValue(m_strName) + "' ";
    out += "value='" + EscapeMarkupValue(m_strValue) + "' ";
    out += "guid='" + EscapeMarkupValue(m_strGuid) + "' ";
    out += StrFormat("sibindex='%d' ", m_nSibIndex);
    out += StrFormat("type='%d' ", m_nType);
    out += StrFormat("modified='%d' ", static_cast<int>(m_nModified));
    out += StrFormat("state='%d' ", m_nState);
    out += "op='" + EscapeMarkupValue(m_strOp) + "' ";
}

void CObjNode::WriteChildren(std::string& out) const
{
    for (const CObjNode* child : m_children)
        if (child)
            child->ToMarkup(out);
}

void CObjNode::WriteCloseTag(std::string& out) const
{
    out += "</NODE>";
}

bool CObjNode::ReadAttribute(const std::string& key, const std::string& value)
{
    if (key == "name")
        m_strName = value;
    else if (key == "value")
        m_strValue = value;
    else if (key == "guid")
        m_strGuid = value;
    else if (key == "sibindex")
        m_nSibIndex = quillon::AtoiAscii(value);
    else if (key == "type")
        m_nType = quillon::AtoiAscii(value);
    else if (key == "modified")
        m_nModified = static_cast<uint32_t>(quillon::AtoiAscii(value));
    else if (key == "state")
        m_nState = quillon::AtoiAscii(value);
    else if (key == "op")
        m_strOp = value;
    else
        return false;
    return true;
}

void CObjNode::ParseAttributes(const std::string& attributes)
{
    // The pairs read as an object's do, from the text without white space at its ends.
    CObj::ParseAttributes(TrimCopy(attributes));
    RebuildPropertiesFromOp();
}

void CObjNode::RebuildPropertiesFromOp()
{
    m_properties.clear();
    size_t pos = 0;
    while (pos < m_strOp.size()) {
        std::string piece = TrimCopy(GetNextNonEmptyPart(m_strOp, pos, ";"));
        if (piece.empty())
            continue;
        std::string key = SplitAtFirstOf(piece, "=");
        m_properties[key] = piece;
    }
}

CObjNode* CObjNode::CreateChild() const
{
    return new CObjNode();
}

void CObjNode::DeleteTree()
{
    if (m_pParent)
        m_pParent->DetachChild(this);
    DeleteChildren();
    delete this;
}

CObjNode* CObjNode::CloneTree() const
{
    CObjNode* copy = CreateChild();
    copy->CopyFrom(*this);
    for (const CObjNode* child : m_children) {
        if (!child)
            continue;
        CObjNode* childCopy = child->CloneTree();
        childCopy->m_pParent = copy;
        copy->m_children.AddTail(childCopy);
    }
    return copy;
}

CObjNode* CObjNode::ParseChildren(CStringTokenizer& tokenizer)
{
    // Read with a loop over the open elements instead of one call per level, so a text of very
    // deeply nested elements cannot exhaust the stack. The levels behave as if each had its own
    // loop: "/NODE" ends the current level and its parent goes on; an empty tag (no "<" ... ">"
    // pair, or a ">" before the next "<") stops every level, keeping what was read.
    CObjNode* current = this;
    int depth = 0;
    for (;;) {
        if (tokenizer.IsEmpty())
            return this;
        const std::string tag = tokenizer.GetNextTag();
        if (tag.empty())
            return nullptr;
        CStringTokenizer tagTokens(tag, true);
        const std::string word = quillon::ToUpperAscii(tagTokens.GetNextToken(" "));
        if (word == "/NODE") {
            if (depth == 0)
                return nullptr;
            current = current->m_pParent;
            --depth;
        } else if (word == "NODE") {
            if (depth >= kMaxDepth)
                return nullptr;
            CObjNode* child = current->CreateChild();
            child->ParseAttributes(tagTokens.GetRemainder());
            if (child->m_strGuid.empty())
                child->CreateGuid();
            child->m_pParent = current;
            current->m_children.AddTail(child);
            current = child;
            ++depth;
        }
        // Any other element, a self-closed "NODE/", a comment or an instruction is skipped.
    }
}

CObjNode* CObjNode::Parse(const std::string& markup)
{
    CStringTokenizer tokenizer(markup, true);
    return ParseChildren(tokenizer);
}

bool CObjNode::GetIntProp(int id, int& value) const
{
    std::string text;
    if (!GetProp(id, text))
        return false;
    value = quillon::AtoiAscii(text);
    return true;
}

bool CObjNode::GetProp(int id, std::string& value) const
{
    const auto it = m_properties.find(StrFormat("%d", id));
    if (it == m_properties.end())
        return false;
    value = it->second;
    return true;
}

bool CObjNode::SetIntProp(int id, int value)
{
    return SetProp(id, StrFormat("%d", value));
}

bool CObjNode::SetProp(int id, const std::string& value)
{
    m_properties[StrFormat("%d", id)] = value;
    return true;
}

CObjNode* CObjNode::AddChild(const std::string& name)
{
    CObjNode* child = CreateChild();
    child->m_strName = name;
    child->m_pParent = this;
    m_children.AddTail(child);
    return child;
}

CObjNode* CObjNode::AddChildNode(CObjNode* parent, const std::string& name)
{
    return parent ? parent->AddChild(name) : nullptr;
}

CObjNode* CObjNode::DetachChild(CObjNode* child)
{
    if (!child)
        return nullptr;
    for (CObjNode* entry : m_children) {
        if (entry == child) {
            m_children.Remove(child);
            child->m_pParent = nullptr;
            return child;
        }
    }
    return nullptr;
}

void CObjNode::DeleteChildren()
{
    // The list is emptied first and each child loses its parent before it goes, so no child has
    // to search our list to unlink itself.
    CObjNodeList::Container children;
    children.swap(m_children.GetList());
    for (CObjNode* child : children) {
        if (child) {
            child->m_pParent = nullptr;
            child->DeleteTree();
        }
    }
}

int CObjNode::CountNodes() const
{
    int count = 1;
    for (const CObjNode* child : m_children)
        if (child)
            count += child->CountNodes();
    return count;
}

CObjNode* CObjNode::GetRoot()
{
    CObjNode* node = this;
    while (node->m_pParent)
        node = node->m_pParent;
    return node;
}

std::string CObjNode::GetPath(const std::string& separator) const
{
    std::string path = m_strName;
    for (const CObjNode* node = m_pParent; node; node = node->m_pParent)
        path = node->m_strName + separator + path;
    return path;
}

CObjNode* CObjNode::FindByName(const std::string& name)
{
    if (m_strName == name)
        return this;
    for (CObjNode* child : m_children)
        if (child)
            if (CObjNode* found = child->FindByName(name))
                return found;
    return nullptr;
}

CObjNode* CObjNode::FindNodeByName(CObjNode* root, const std::string& name)
{
    return root ? root->FindByName(name) : nullptr;
}

CObjNode* CObjNode::FindChildByName(const std::string& name) const
{
    for (CObjNode* child : m_children)
        if (child && child->m_strName == name)
            return child;
    return nullptr;
}

CObjNode* CObjNode::FindByGuid(const std::string& guid)
{
    if (guid.empty())
        return nullptr;
    if (m_strGuid == guid)
        return this;
    for (CObjNode* child : m_children)
        if (child)
            if (CObjNode* found = child->FindByGuid(guid))
                return found;
    return nullptr;
}

CObjNode* CObjNode::FindNodeByGuid(CObjNode* root, const std::string& guid)
{
    return root ? root->FindByGuid(guid) : nullptr;
}

CObjNode* CObjNode::FindAncestorOfType(int32_t type)
{
    for (CObjNode* node = this; node; node = node->m_pParent)
        if (node->m_nType == type)
            return node;
    return nullptr;
}

CObjNode* CObjNode::FindDecoyChild() const
{
    for (CObjNode* child : m_children)
        if (child && child->m_nType == kDecoyType)
            return child;
    return nullptr;
}

void CObjNode::ForEach(const std::function<void(CObjNode* node, void* context)>& callback,
    void* context)
{
    callback(this, context);
    for (CObjNode* child : m_children)
        if (child)
            child->ForEach(callback, context);
}

std::string CObjNode::CreateGuid()
{
    m_strGuid = quillon::NewGuidString();
    return m_strGuid;
}

void CObjNode::RegenerateGuids(bool all)
{
    if (all || m_strGuid.empty())
        CreateGuid();
    for (CObjNode* child : m_children)
        if (child)
            child->RegenerateGuids(all);
}

namespace {

// Adds one to a text of decimal digits without leading zeros.
std::string AddOne(std::string digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

// Takes one from a text of decimal digits of at least 1; the result has no leading zeros.
std::string SubtractOne(std::string digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '0') {
            --digits[i];
            break;
        }
        digits[i] = '9';
    }
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

// The number in the parentheses read as atoi reads it (white space, a sign, the digits up to the
// first other character, 0 without digits), plus one. Counted on the decimal text, so a number
// past any integer type still gives the next one instead of the same name again.
std::string NextNumber(const std::string& number)
{
    size_t i = 0;
    while (i < number.size() && quillon::IsSpaceAscii(number[i]))
        ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        negative = number[i++] == '-';
    size_t end = i;
    while (end < number.size() && number[end] >= '0' && number[end] <= '9')
        ++end;
    const size_t first = number.find_first_not_of('0', i);
    if (first == std::string::npos || first >= end)
        return "1";
    const std::string digits = number.substr(first, end - first);
    if (!negative)
        return AddOne(digits);
    const std::string smaller = SubtractOne(digits);
    return smaller.empty() ? "0" : "-" + smaller;
}

// One pass of the renaming rule: "Backup" -> "Backup(1)", "Backup (7)" -> "Backup(8)".
std::string NextNumberedName(const std::string& name)
{
    CStringTokenizer tokenizer(name, true);
    const std::string number = tokenizer.GetLastParenthesized();
    const std::string base = TrimCopy(tokenizer.GetRemainder());
    return base + "(" + NextNumber(number) + ")";
}

// No limit on the passes: from the second name on every pass gives the same base with a larger
// number, so the loop ends after at most one pass per name that is taken, and a limit could only
// end it on a name that is taken.
template <class Finder>
bool MakeUnique(std::string& name, Finder taken)
{
    bool changed = false;
    while (taken(name)) {
        name = NextNumberedName(name);
        changed = true;
    }
    return changed;
}

} // namespace

bool CObjNode::MakeUniqueName(CObjNode* root, std::string& name)
{
    return MakeUnique(name, [root](const std::string& n) { return FindNodeByName(root, n); });
}

bool CObjNode::MakeUniqueChildName(CObjNode* parent, std::string& name)
{
    return MakeUnique(
        name, [parent](const std::string& n) { return parent && parent->FindChildByName(n); });
}

bool CObjNode::SaveToFile(const std::string& path, std::string* error) const
{
    std::string markup;
    std::string failure;
    try {
        ToMarkup(markup);
        // Trees may carry FTP login records, so the file is kept private like every settings
        // file.
        if (quillon::WriteFileAtomically(path, markup, 0600, &failure))
            return true;
    } catch (const CMarkupWriteError& e) {
        // Nothing is written: the file keeps what it held, value and all.
        failure = StrFormat("An error occurred while writing %s: %s", path.c_str(), e.what());
    }
    // The box is one line, whatever the path holds; the caller gets the path itself.
    ErrorBox(quillon::EscapeControls(failure));
    if (error)
        *error = failure;
    return false;
}

namespace {

std::string ReadFailure(const std::string& path, int error)
{
    return StrFormat("An error occurred while reading %s: %s", path.c_str(), std::strerror(error));
}

} // namespace

CObjNode* CObjNode::LoadTreeFromFile(const std::string& path)
{
    std::string buffer;
    if (path.empty())
        return nullptr;
    if (!quillon::ReadWholeFile(path, buffer)) {
        // A file that is not there is no error: there is just no tree yet.
        if (errno != ENOENT && errno != ENOTDIR)
            ErrorBox(quillon::EscapeControls(ReadFailure(path, errno)));
        return nullptr;
    }
    if (buffer.empty())
        return nullptr;
    // The text ends at its first zero byte.
    const size_t zero = buffer.find('\0');
    if (zero != std::string::npos)
        buffer.resize(zero);
    return LoadTreeFromText(buffer);
}

CObjNode* CObjNode::LoadTreeFromText(const std::string& text)
{
    if (text.empty())
        return nullptr;
    Parse(text);
    CObjNode* first = m_children.GetHead();
    if (!first)
        return nullptr;
    DetachChild(first);
    DeleteChildren();
    return first;
}
