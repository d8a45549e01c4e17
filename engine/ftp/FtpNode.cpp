#include "engine/ftp/FtpNode.h"

#include "engine/ftp/FtpPaths.h"
#include "engine/run/TransferReporting.h"
#include "model/app/FtpLoginInfo.h"
#include "model/location/FileFilter.h"
#include "platform/text/StrUtil.h"

#include <utility>
#include <vector>

using quillon::CFtpTransport;
using quillon::FolderEntry;

namespace {

bool IsFolderNode(const CObjNode& node)
{
    return (node.GetState() & CObjNode::kStateFolder) != 0;
}

void MarkFolder(CObjNode& node, bool folder)
{
    const int32_t state = node.GetState();
    node.SetState(folder ? (state | CObjNode::kStateFolder) : (state & ~CObjNode::kStateFolder));
}

// A folder's name in the whole listing: its name without the last extension, as the listing of
// the old FTP layer gave it.
std::string FileTitle(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CollapseDoubleSlashes(const std::string& path)
{
    std::string result;
    for (size_t i = 0; i < path.size();) {
        result += path[i];
        i += path.compare(i, 2, "//") == 0 ? 2 : 1;
    }
    return result;
}

// A listed name goes into a log line: a control character in it would break or forge the line.
std::string PrintableName(const std::string& name)
{
    std::string printable = name;
    for (char& c : printable) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return printable;
}

// Lists the folder into the entries the filter keeps. Every name the transport dropped is reported
// as skipped once: "." and ".." through the filter where there is one (the filter reports what it
// refuses), everything else here.
bool ListEntries(CFtpTransport& connection, const std::string& folder, const CFileFilter* filter,
    std::vector<FolderEntry>& kept, std::string* failure)
{
    quillon::FtpListing listing;
    const std::string shown = quillon::ResolveFtpPath("/", folder);
    if (!connection.ListFolder(folder, listing)) {
        if (failure)
            *failure = shown + ": " + connection.GetErrorText();
        return false;
    }
    for (const std::string& name : listing.dropped) {
        if (filter && (name == "." || name == "..")) {
            FolderEntry dots;
            dots.name = name;
            dots.fullPath = (shown == "/" ? shown : shown + "/") + name;
            dots.isFolder = true;
            dots.info.attributes = quillon::kAttrDirectory;
            if (filter->IsExcluded(dots))
                continue;
        }
        CountSkipped("Remote name skipped: '" + PrintableName(name) + "' in " + shown);
    }
    for (FolderEntry& entry : listing.entries) {
        if (!filter || !filter->IsExcluded(entry))
            kept.push_back(std::move(entry));
    }
    return true;
}

void TakeEntry(CMFCObjNode& node, const std::string& name, const FolderEntry& entry)
{
    node.SetName(name);
    node.SetDoc(entry.name);
    node.CreateGuid();
    node.GetLocation().SetFromFind(entry);
}

} // namespace

CFtpNode::CFtpNode() = default;

CFtpNode::CFtpNode(const std::string& name, int32_t type) : CMFCObjNode(name, type) {}

CFtpNode::~CFtpNode() = default;

CObjNode* CFtpNode::CreateChild() const
{
    return new CFtpNode();
}

std::unique_ptr<CFtpNode> CFtpNode::CreateSiteRoot(const CFtpLoginInfo& login)
{
    auto root = std::make_unique<CFtpNode>("ROOT", 0);
    const CFtpPath remote = login.GetRemotePath();
    const std::string folder = remote.GetFtpDir();
    root->SetName(login.GetHostAddress() + folder);
    CFtpPath& location = root->GetLocation();
    location.CopyFrom(remote);
    quillon::FileInfo info = location.GetFileInfo();
    info.attributes |= quillon::kAttrDirectory;
    location.SetFileInfo(info);
    root->SetRemoteName(folder);
    MarkFolder(*root, true);
    root->SetType(kUnlistedFolder);
    return root;
}

std::string CFtpNode::GetRemotePath() const
{
    std::string path;
    if (const auto* parent = dynamic_cast<const CFtpNode*>(m_pParent))
        path = parent->GetRemotePath();
    path += GetRemoteName();
    if (IsFolderNode(*this) && path != "/" && path != "\\")
        path += "/";
    return path;
}

bool CFtpNode::ListTree(CFtpTransport* connection, const CFileFilter* filter, std::string* failure,
    const UnlistedFolder& unlisted)
{
    if (!connection) {
        if (failure)
            *failure = "Ftp is not connected";
        return false;
    }
    return ListTreeLevel(*connection, filter, failure, unlisted, 0);
}

bool CFtpNode::ListTreeLevel(CFtpTransport& connection, const CFileFilter* filter, std::string* failure,
    const UnlistedFolder& unlisted, int depth)
{
    if (!IsFolderNode(*this))
        return true;
    // A server may list folders without end (a link loop it follows, or on purpose); a tree
    // deeper than the nodes can hold could not even be destroyed safely.
    if (depth >= kMaxDepth) {
        if (failure)
            *failure = quillon::ResolveFtpPath("/", GetRemotePath())
                + quillon::StrFormat(": folders are nested more than %d levels deep", kMaxDepth);
        return false;
    }
    {
        std::vector<FolderEntry> entries;
        std::string reason;
        if (!ListEntries(connection, GetRemotePath(), filter, entries, &reason)) {
            if (failure)
                *failure = reason;
            return unlisted && unlisted(quillon::ResolveFtpPath("/", GetRemotePath()), reason);
        }
        for (const FolderEntry& entry : entries) {
            CFtpNode* child = AddChildNode(this, std::string());
            TakeEntry(*child, entry.isFolder ? FileTitle(entry.name) : entry.name, entry);
            MarkFolder(*child, entry.isFolder);
            child->SetType(entry.isFolder ? kListedFolder : kFile);
        }
    }
    for (CObjNode* child : m_children) {
        auto* node = dynamic_cast<CFtpNode*>(child);
        if (node && IsFolderNode(*node) && !node->ListTreeLevel(connection, filter, failure, unlisted, depth + 1))
            return false;
    }
    return true;
}

bool CFtpNode::ExpandFolder(const CFileFilter* filter, CFtpNode* node, ITreeControl& tree, CFtpTransport* connection)
{
    if (!node || !connection)
        return false;
    if (!IsFolderNode(*node) || node->GetType() == kListedFolder)
        return true;
    auto* decoy = dynamic_cast<CMFCObjNode*>(node->FindDecoyChild());
    bool decoyTaken = false;

    std::vector<FolderEntry> entries;
    const bool listed = ListEntries(*connection, CollapseDoubleSlashes(node->GetRemotePath()), filter, entries, nullptr);
    for (const FolderEntry& entry : entries) {
        CMFCObjNode* child = nullptr;
        if (decoy && !decoyTaken) {
            child = decoy;
            decoyTaken = true;
            // Its item still shows "Decoy": the control refreshes the text from the name.
            child->SetModified(child->GetModified() | kModifiedName);
        } else {
            child = AddChildNode(node, std::string());
        }
        TakeEntry(*child, entry.name, entry);
        MarkFolder(*child, entry.isFolder);
        if (entry.isFolder) {
            child->SetType(kUnlistedFolder);
            CObjNode::AddChildNode(child, "Decoy")->SetType(kDecoy);
        } else {
            child->SetType(kFile);
        }
    }
    node->SetType(kListedFolder);
    if (decoy && !decoyTaken)
        DeleteFromTree(tree, decoy);
    return listed;
}

CFtpPath CFtpNode::MakeRemoteFilePath(const std::string& localFilePath)
{
    std::string name = CFilePath(localFilePath).GetFileName(true);
    CObjNode::MakeUniqueChildName(this, name);
    CFtpPath path(GetLocation());
    // A site root holds the record's remote path, which may be relative or end in a name; the
    // upload goes into the folder the node lists, as an absolute path. The folder's attributes,
    // size and times are no file's.
    path.SetDir(path.GetFtpDir());
    path.SetFileTitle(std::string());
    path.SetExtension(std::string());
    path.SetFileName(name);
    path.SetFileInfo(quillon::FileInfo());
    return path;
}

CFtpNode* CFtpNode::AddRemoteFile(const std::string& remoteFilePath, CFtpTransport* connection)
{
    if (!connection || !IsFolderNode(*this))
        return nullptr;
    auto* decoy = dynamic_cast<CFtpNode*>(FindDecoyChild());
    const CFtpPath remote(remoteFilePath);
    const std::string name = remote.GetFileName(true);
    if (name.empty())
        return nullptr;
    // The transport lists folders, not single files: the file's entry is picked from its folder.
    quillon::FtpListing listing;
    const std::string folder = remote.GetDir().empty() ? std::string(".") : remote.GetDir();
    if (!connection->ListFolder(folder, listing))
        return nullptr;
    const FolderEntry* found = nullptr;
    for (const FolderEntry& entry : listing.entries) {
        if (entry.name == name && !entry.isFolder) {
            found = &entry;
            break;
        }
    }
    if (!found)
        return nullptr;
    CFtpNode* node = decoy ? decoy : AddChildNode(this, name);
    TakeEntry(*node, name, *found);
    MarkFolder(*node, false);
    node->SetType(kFile);
    return node;
}

CFtpNode* CFtpNode::AddChildNode(CFtpNode* parent, const std::string& name)
{
    // CreateChild of an FTP node makes FTP nodes.
    return static_cast<CFtpNode*>(CObjNode::AddChildNode(parent, name));
}
