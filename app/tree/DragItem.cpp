/*
 * Turns a tree node into a fixed 36-byte drag record and back, and maps a read record to a node of
 * the current tree. Writing stores the node's address beside a random token made once per process.
 * Reading parses the little-endian fields. FindNode accepts a record only when its kind, flag and
 * token match, and then searches the tree for that address.
 */
#include "app/tree/DragItem.h"

#include "engine/job/ZemNode.h"
#include "platform/system/RandomPool.h"

#include <QMimeData>

#include <cstring>

namespace {

void PutWord(QByteArray& out, uint64_t value, int bytes)
{
    // Least significant byte first: 0x0102 in 4 bytes gives 02 01 00 00.
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

uint64_t GetWord(const QByteArray& in, int offset, int bytes)
{
    uint64_t value = 0;
    // Each byte passes through unsigned char so a byte of 0x80 or more is not sign-extended into
    // the higher bits.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(in.at(offset + i))) << (8 * i);
    return value;
}

uint64_t AddressOf(const CObjNode* node)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
}

// The node of the tree at that address; only addresses are compared.
CObjNode* FindByAddress(CObjNode* node, uint64_t address)
{
    // Depth-first, parent before children; the first match wins.
    if (!node)
        return nullptr;
    if (AddressOf(node) == address)
        return node;
    for (CObjNode* child : node->GetChildren())
        if (CObjNode* found = FindByAddress(child, address))
            return found;
    return nullptr;
}

} // namespace

const char* CDragItem::Format()
{
    return "application/x-MFCDragItem";
}

const CDragItem::Token& CDragItem::ProcessToken()
{
    // Made on the first call and kept for the process's lifetime; C++ initialises the static once
    // even with several threads.
    static const Token token = [] {
        Token made{};
        quillon::FillRandomBytes(made.data(), made.size());
        return made;
    }();
    return token;
}

QByteArray CDragItem::Record(int32_t kind, uint64_t reference, int32_t reserved,
    int32_t objectFlag, const Token& token)
{
    QByteArray record;
    record.reserve(kRecordSize);
    PutWord(record, static_cast<uint32_t>(kind), 4);
    PutWord(record, reference, 8);
    PutWord(record, static_cast<uint32_t>(reserved), 4);
    PutWord(record, static_cast<uint32_t>(objectFlag), 4);
    record.append(reinterpret_cast<const char*>(token.data()), static_cast<qsizetype>(token.size()));
    return record;
}

CDragItem::CDragItem(const CZemNode* node)
    : m_bRead(true), m_nKind(kKindNode), m_nReference(AddressOf(node)), m_token(ProcessToken())
{
}

CDragItem::CDragItem(const QMimeData* data)
{
    // Another format or a size other than 36 leaves the item unread, so FindNode returns null.
    // Offsets: kind 0, reference 4, reserved 12, flag 16, token 20.
    if (!data || !data->hasFormat(Format()))
        return;
    const QByteArray record = data->data(Format());
    if (record.size() != kRecordSize)
        return;
    m_nKind = static_cast<int32_t>(GetWord(record, 0, 4));
    m_nReference = GetWord(record, 4, 8);
    m_nReserved = static_cast<int32_t>(GetWord(record, 12, 4));
    m_nObjectFlag = static_cast<int32_t>(GetWord(record, 16, 4));
    std::memcpy(m_token.data(), record.constData() + 20, m_token.size());
    m_bRead = true;
}

QByteArray CDragItem::Serialize() const
{
    return Record(m_nKind, m_nReference, m_nReserved, m_nObjectFlag, m_token);
}

QMimeData* CDragItem::MakeMimeData() const
{
    auto* data = new QMimeData;
    data->setData(Format(), Serialize());
    return data;
}

CZemNode* CDragItem::FindNode(CObjNode* root) const
{
    // An object image has no counterpart here; a number of another process names memory that
    // is not ours.
    if (!m_bRead || m_nKind != kKindNode || m_nObjectFlag != 0 || m_token != ProcessToken())
        return nullptr;
    return dynamic_cast<CZemNode*>(FindByAddress(root, m_nReference));
}
