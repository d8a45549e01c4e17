#pragma once
// A node of the FTP template tree: the root (type 1), a folder (type 2) or a site (type 3). A
// site keeps its connection fields as numbered node properties, written in the "op" text; the
// password (property 3) is kept protected with the user's key, never in a readable form.

#include "model/tree/MFCObjNode.h"

#include <cstdint>
#include <string>

class CFtpLoginInfo;

class CTemplNode : public CMFCObjNode {
public:
    enum : int32_t { kRoot = 1, kFolder = 2, kSite = 3 };
    // The property numbers of a site's fields.
    enum : int {
        kPropHostName = 0, kPropHostAddress = 1, kPropLoginName = 2, kPropPassword = 3,
        kPropPort = 4, kPropPassiveMode = 5, kPropRemotePath = 6, kPropRetries = 7
    };
    // The image indices of the tree's image list.
    enum : int { kImageRoot = 1, kImageSite = 2, kImageFolder = 3, kImageFolderOpen = 4 };

    CTemplNode();
    CTemplNode(const std::string& name, int32_t type);
    ~CTemplNode() override;

    // A tree read from the template file is a tree of template nodes.
    CObjNode* CreateChild() const override;
    // Property 3 comes back as the plain password: opened from its protected form, or decoded
    // from the older keyless coding. A protected value that cannot be opened gives an empty
    // password; GetPasswordError then says why.
    bool GetProp(int id, std::string& value) const override;
    // Property 3 is stored protected; FALSE (and nothing stored) when it cannot be protected.
    bool SetProp(int id, const std::string& value) override;
    // Sets the item images by type, then inserts or refreshes as every tree node does.
    void InsertIntoTree(ITreeControl& tree, bool refresh) override;

    // Fills the record from a site node; FALSE (record untouched) for any other node.
    static bool ToLoginInfo(CFtpLoginInfo& login, const CTemplNode* node);
    // Fills a site node from the record, named after its host name ("NewSite" when blank); FALSE
    // for any other node.
    static bool FromLoginInfo(CTemplNode* node, const CFtpLoginInfo& login);

    // Why the last read or write of the password failed; empty when it did not.
    const std::string& GetPasswordError() const { return m_strPasswordError; }

private:
    mutable std::string m_strPasswordError;
};
