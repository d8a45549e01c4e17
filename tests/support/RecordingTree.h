/*
 * Stands in for a tree control: each ITreeControl call updates the kept Item records and adds one
 * line to log, so a test can check both the resulting tree and the order of calls. A handle is
 * just an item's id cast to a pointer, so the null handle is id 0, the parent recorded for top
 * items. Items are only ever appended, which keeps each id equal to the item's index in items plus
 * one.
 */
#pragma once
// A tree control for tests of tree nodes: it keeps its items and writes down each call.

#include "model/tree/MFCObjNode.h"
#include "model/tree/TreeControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Records what the nodes do to the control; items are numbered from 1 in insertion order.
class CRecordingTree : public ITreeControl {
public:
    // One inserted item. The node pointer is kept as given and never owned, and deleting an item
    // only sets its flag, so the ids of later items stay valid.
    struct Item {
        int id = 0;
        int parent = 0;
        std::string text;
        int image = 0;
        int selectedImage = 0;
        CMFCObjNode* node = nullptr;
        bool deleted = false;
        bool checked = false;
    };

    explicit CRecordingTree(bool checkBoxes = false) : m_bCheckBoxes(checkBoxes) {}

    TreeItemHandle InsertItem(TreeItemHandle parent, const std::string& text, int image,
        int selectedImage, CMFCObjNode* node) override
    {
        auto item = std::make_unique<Item>();
        // The id comes from the count before the push. For example, inserting "a" with images 2/3
        // under item 1 as the third item logs "insert a under 1 image 2/3" and returns handle 3.
        item->id = static_cast<int>(items.size()) + 1;
        item->parent = Id(parent);
        item->text = text;
        item->image = image;
        item->selectedImage = selectedImage;
        item->node = node;
        log.push_back("insert " + text + " under " + std::to_string(item->parent) + " image "
            + std::to_string(image) + "/" + std::to_string(selectedImage));
        items.push_back(std::move(item));
        return Handle(items.back()->id);
    }
    bool SetItemText(TreeItemHandle item, const std::string& text) override
    {
        Get(item).text = text;
        log.push_back("text " + std::to_string(Id(item)) + " " + text);
        return true;
    }
    bool SetItemImage(TreeItemHandle item, int image, int selectedImage) override
    {
        log.push_back("image " + std::to_string(Id(item)) + " " + std::to_string(image) + "/"
            + std::to_string(selectedImage));
        return true;
    }
    bool SetCheck(TreeItemHandle item, bool checked) override
    {
        Get(item).checked = checked;
        log.push_back("check " + std::to_string(Id(item)) + (checked ? " on" : " off"));
        return true;
    }
    bool GetCheck(TreeItemHandle item) const override
    {
        const int id = Id(item);
        // Unlike Get, a null or unknown handle gives false here instead of throwing.
        return id >= 1 && id <= static_cast<int>(items.size()) && items[id - 1]->checked;
    }
    bool HasCheckBoxes() const override { return m_bCheckBoxes; }
    bool SelectItem(TreeItemHandle item) override
    {
        log.push_back("select " + std::to_string(Id(item)));
        return true;
    }
    bool Expand(TreeItemHandle item) override
    {
        log.push_back("expand " + std::to_string(Id(item)));
        return true;
    }
    bool DeleteItem(TreeItemHandle item) override
    {
        // The item stays in items so that ids keep matching positions; only its flag changes.
        Get(item).deleted = true;
        log.push_back("delete " + std::to_string(Id(item)));
        return true;
    }

    static TreeItemHandle Handle(int id) { return reinterpret_cast<TreeItemHandle>(intptr_t(id)); }
    static int Id(TreeItemHandle item)
    {
        return static_cast<int>(reinterpret_cast<intptr_t>(item));
    }
    // Throws std::out_of_range for a null handle or for an id past the last item, because Id minus
    // one then falls outside the vector.
    Item& Get(TreeItemHandle item) { return *items.at(Id(item) - 1); }

    std::vector<std::unique_ptr<Item>> items;
    std::vector<std::string> log;

private:
    bool m_bCheckBoxes;
};
