// The NODE mark-up reader on any text. A tree it read, once written, reads back to the same tree:
// the written text of the second reading equals the first, and the whole text is read.

#include "FuzzSupport.h"
#include "model/tree/MFCObjNode.h"
#include "model/tree/ObjNode.h"

using quillon::fuzz::Printable;

namespace {

void CheckLinks(const CObjNode& node)
{
    for (const CObjNode* child : node.GetChildren()) {
        FUZZ_CHECK(child != nullptr, "a null child in the list");
        FUZZ_CHECK(child->GetParent() == &node, "child " + Printable(child->GetName()));
        FUZZ_CHECK(!child->GetGuid().empty(), "child " + Printable(child->GetName()));
        CheckLinks(*child);
    }
}

std::string WriteChildren(const CObjNode& holder)
{
    std::string text;
    holder.WriteChildren(text);
    return text;
}

template <class Node>
void ReadWriteRead(const std::string& text)
{
    Node first;
    first.Parse(text);
    CheckLinks(first);
    const std::string written = WriteChildren(first);

    Node second;
    FUZZ_CHECK(second.Parse(written) == &second, "written: " + Printable(written));
    CheckLinks(second);
    FUZZ_CHECK(second.CountNodes() == first.CountNodes(), "written: " + Printable(written));
    const std::string rewritten = WriteChildren(second);
    FUZZ_CHECK(rewritten == written,
        "written: " + Printable(written) + "\nrewritten: " + Printable(rewritten));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = quillon::fuzz::AsText(data, size);
    ReadWriteRead<CObjNode>(text);
    ReadWriteRead<CMFCObjNode>(text);

    // The file loader's form: the first top node, the holder left empty.
    CObjNode holder;
    if (CObjNode* tree = holder.LoadTreeFromText(text)) {
        FUZZ_CHECK(tree->GetParent() == nullptr, "the loaded top node kept a parent");
        FUZZ_CHECK(holder.GetChildren().IsEmpty(), "the holder kept children");
        tree->DeleteTree();
    }
    return 0;
}
