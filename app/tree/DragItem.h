#pragma once
// A node of the solution tree carried by a drag, under the format "MFCDragItem". The record holds
// the kind (1 for a tree node), the node's address in this process, a reserved word, the object
// flag (0: no object follows) and a random number made once per process. The address is only
// ever compared with the addresses of the nodes of the current tree, never read through, and the
// number keeps records of another process (which may name any address) out.

#include <QByteArray>

#include <array>
#include <cstdint>

class CObjNode;
class CZemNode;
class QMimeData;

class CDragItem {
public:
    static constexpr int32_t kKindNode = 1;
    // kind, node reference (64-bit), reserved word, object flag, 16 bytes of the process number.
    static constexpr int kRecordSize = 4 + 8 + 4 + 4 + 16;
    using Token = std::array<unsigned char, 16>;

    // The MIME name of the format.
    static const char* Format();
    // The number of this process.
    static const Token& ProcessToken();
    // A record as the fields give it (little-endian words).
    static QByteArray Record(int32_t kind, uint64_t reference, int32_t reserved, int32_t objectFlag,
        const Token& token);

    // For writing: the record of the node.
    explicit CDragItem(const CZemNode* node);
    // For reading: the record the data offers; empty when it offers none, or none of the size.
    explicit CDragItem(const QMimeData* data);

    QByteArray Serialize() const;
    // New drag data holding the record; the caller owns it (a QDrag takes it).
    QMimeData* MakeMimeData() const;

    // TRUE when the item holds a record (written, or read from the data).
    bool IsRead() const { return m_bRead; }
    int32_t GetKind() const { return m_nKind; }
    uint64_t GetReference() const { return m_nReference; }
    int32_t GetObjectFlag() const { return m_nObjectFlag; }

    // The node of root's tree whose address the record names, when the record is a node record
    // of this process with no object; null otherwise.
    CZemNode* FindNode(CObjNode* root) const;

private:
    bool m_bRead = false;
    int32_t m_nKind = 0;
    uint64_t m_nReference = 0;
    int32_t m_nReserved = 0;
    int32_t m_nObjectFlag = 0;
    Token m_token{};
};
