#pragma once
// The tree node of a remote folder tree: the root of an FTP site, its folders and its files. The
// FTP source lists a whole site into such a tree before a transfer; the FTP tree dialog lists one
// folder at a time as the user opens it, a "Decoy" child standing in for what is not listed yet.
//
// The doc text holds the remote name (the entry's name on the server; the folder for a site root),
// the location holds the entry's path, size, attributes and times as the listing gave them, and
// state bit 4 marks a folder.
//
// Listings go to the transport folder by folder; no name is ever a pattern. Names the transport
// drops (empty, ".", "..", holding "/" or "\") never become nodes: each is reported once as
// skipped, through the filter's own decision where there is a filter and the name is "." or "..".

#include "engine/ftp/FtpTransport.h"
#include "model/tree/MFCObjNode.h"
#include "model/tree/TreeControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CFileFilter;
class CFtpLoginInfo;

class CFtpNode : public CMFCObjNode {
public:
    // Node types of an FTP site tree.
    enum : int32_t { kListedFolder = 1, kDecoy = 2, kUnlistedFolder = 3, kFile = 4 };

    CFtpNode();
    CFtpNode(const std::string& name, int32_t type);
    ~CFtpNode() override;

    // A tree read or cloned from an FTP tree stays a tree of CFtpNodes.
    CObjNode* CreateChild() const override;

    // The root of a site, named host address + the folder of the record's remote path in FTP form
    // ("/" for none), type 3 without a placeholder; in no tree control yet.
    static std::unique_ptr<CFtpNode> CreateSiteRoot(const CFtpLoginInfo& login);

    void SetRemoteName(const std::string& name) { SetDoc(name); }
    const std::string& GetRemoteName() const { return GetDoc(); }
    // The parent's remote path followed by the remote name, and "/" after a folder's unless the
    // text is "/" or "\" alone: a root for "/pub/" gives "/pub//".
    std::string GetRemotePath() const;

    // What is done with a folder that cannot be listed, told the folder and the failure (the
    // folder and the reason): TRUE to go on without its entries, FALSE to give the tree up.
    using UnlistedFolder = std::function<bool(const std::string& folder, const std::string& failure)>;

    // Lists this folder and every folder below it, appending a child per entry the filter keeps
    // (folders named without their extension, type 1). FALSE, with the folder and the reason in
    // failure, as soon as a folder cannot be listed: the tree is then incomplete and must not be
    // taken for the site. With unlisted, such a folder is handed to it instead, and the listing
    // goes on past it while it answers TRUE. TRUE without doing anything on a node that is no
    // folder.
    bool ListTree(quillon::CFtpTransport* connection, const CFileFilter* filter, std::string* failure = nullptr,
        const UnlistedFolder& unlisted = {});
    // Lists the folder once: the placeholder becomes the first entry (or is removed from the tree
    // control and destroyed when no entry comes), folders get type 3 and a placeholder of their
    // own, and the folder becomes type 1 even when its listing fails. FALSE when the listing
    // failed (the connection's error text says why) or there is no connection; TRUE when listed,
    // already listed or no folder.
    static bool ExpandFolder(const CFileFilter* filter, CFtpNode* node, ITreeControl& tree,
        quillon::CFtpTransport* connection);
    // Where a local file is uploaded into this folder: the folder's location with the local file's
    // name, made unique among the folder's children first.
    CFtpPath MakeRemoteFilePath(const std::string& localFilePath);
    // Adds the node of a file that now exists on the server (the placeholder when there is one),
    // from a listing of its folder. Null without a connection, on a node that is no folder, or
    // when the listing has no such file.
    CFtpNode* AddRemoteFile(const std::string& remoteFilePath, quillon::CFtpTransport* connection);

    // A new child of the parent's class, appended.
    static CFtpNode* AddChildNode(CFtpNode* parent, const std::string& name);

private:
    bool ListTreeLevel(quillon::CFtpTransport& connection, const CFileFilter* filter, std::string* failure,
        const UnlistedFolder& unlisted, int depth);
};
