// The document's side of a drop in the solution tree.

#include "app/doc/ZemDoc.h"

#include "app/doc/ChangeCodes.h"

namespace {

// A copy must not carry the selection mark of the node it was made from.
void ClearMarks(CObjNode* node)
{
    // Clears only the mark bit, then recurses so every node of the copied subtree loses it.
    node->SetState(node->GetState() & ~CObjNode::kStateMarked);
    for (CObjNode* child : node->GetChildren())
        ClearMarks(child);
}

bool CanTake(const CZemNode* dragged, const CZemNode* target)
{
    // A null node on either side refuses the drop; otherwise the target decides by the dragged
    // node's type.
    return dragged && target && target->CanHaveChild(dragged->GetType());
}

} // namespace

CZemNode* CZemDoc::DropCopy(CZemNode* dragged, CZemNode* target)
{
    if (!CanTake(dragged, target))
        return nullptr;
    // Both drops clear the current item, items and operations before touching the tree, even when
    // the copy then fails.
    m_pCurItem = nullptr;
    m_items.DeleteAll();
    m_operations.DeleteAll();
    CZemNode* clone = MakeCopy(dragged);
    if (!clone)
        return nullptr;
    AttachChildNode(target, clone);
    NotifyNodeChanged(clone);
    return clone;
}

CZemNode* CZemDoc::MakeCopy(const CZemNode* node)
{
    // A clone that is not a CZemNode yields null, and nothing is attached.
    auto* clone = dynamic_cast<CZemNode*>(node->CloneTree());
    if (!clone)
        return nullptr;
    // The copy gets fresh GUIDs and loses its tree items and marks before it is attached.
    clone->RegenerateGuids(true);
    clone->ClearTreeItems();
    ClearMarks(clone);
    return clone;
}

CZemNode* CZemDoc::DropMove(CZemNode* dragged, CZemNode* target)
{
    if (!CanTake(dragged, target))
        return nullptr;
    m_pCurItem = nullptr;
    m_items.DeleteAll();
    m_operations.DeleteAll();
    // A node with no parent is attached as it is.
    if (CObjNode* parent = dragged->GetParent())
        parent->DetachChild(dragged);
    dragged->ClearTreeItems();
    AttachChildNode(target, dragged);
    // A move marks the document modified itself and notifies everyone of the moved subtree.
    SetModifiedFlag(true);
    NotifyAll(nullptr, kChangeSubtreeMoved);
    return dragged;
}
