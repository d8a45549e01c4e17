/*
 * Splits a location text into drive, folder, name and extension, keeps those parts in canonical
 * form, and turns them into the paths that system calls receive. SetPath parses typed text or
 * URLs. SetFromListing takes a listed entry's path as the system gave it and marks the object as
 * listed, which switches Normalize, BuildPath, GetFtpDir and the file operations to "/"-only
 * rules. The part setters each end in BuildPath, which normalizes, joins the parts and normalizes
 * again, so the full path follows the parts. The file operations pass names through ToSystemPath,
 * which resolves share paths, refuses drive letters and checks the file system's limits.
 */
#include "model/location/FilePath.h"

#include "model/core/StringTokenizer.h"
#include "platform/files/FileSystem.h"
#include "platform/desktop/ShareResolver.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <vector>

using quillon::IsPathSeparator;

namespace {

// Drops trailing ASCII white space only; leading white space stays, and an empty text stays empty.
std::string TrimRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && quillon::IsSpaceAscii(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// "C:..." names a Windows drive. Only a letter makes one: on this system ":" may stand in any name,
// and "/:a/x" is a file below the folder ":a".
bool HasDriveLetter(const std::string& text)
{
    return text.size() >= 2 && text[1] == ':'
        && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// A listed folder splits on "/" alone, because a "\" there is a byte of a name; any other folder
// splits on either separator.
std::vector<std::string> FolderTokens(const std::string& folder, bool asListed)
{
    std::vector<std::string> tokens;
    CStringTokenizer(folder, false).SplitAll(asListed ? "/" : "\\/", tokens);
    return tokens;
}

// Each "//" becomes "/" in one left-to-right pass: the joins of listed folders leave them, and a
// listed name holds no "/" of its own.
void CollapseSlashesOf(std::string& text)
{
    size_t at = text.find("//");
    if (at == std::string::npos)
        return;
    // Copies the prefix before the first pair unchanged, then steps two characters past each "//"
    // and keeps one "/". For example, "a///b" gives "a//b".
    std::string result(text, 0, at);
    result.reserve(text.size());
    for (size_t i = at; i < text.size();) {
        result += text[i];
        i += text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/' ? 2 : 1;
    }
    text = std::move(result);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Free functions

bool IsSharePathText(const std::string& text)
{
    // Only two leading backslashes count, so "//server/share" is not a share path.
    return text.size() >= 2 && text[0] == '\\' && text[1] == '\\';
}

bool ToSystemPath(const std::string& text, std::string& systemPath)
{
    // The output is cleared first, so a refused share or drive-letter text leaves it empty. A path
    // that fails only the limit check keeps the value it was given.
    systemPath.clear();
    if (text.empty())
        return false;
    if (IsSharePathText(text)) {
        std::string resolved;
        // The resolved share folder must be absolute; an empty or relative result is refused, like
        // a drive letter.
        if (!quillon::ResolveSharePath(text, resolved) || resolved.empty() || resolved[0] != '/')
            return false;
        systemPath = resolved;
    } else if (HasDriveLetter(text)) {
        return false;
    } else {
        systemPath = text;
    }
    return quillon::PathWithinLimits(systemPath);
}

bool IsSystemPathOf(const std::string& text, const std::string& systemPath)
{
    if (IsSharePathText(text)) {
        std::string resolved;
        return ToSystemPath(text, resolved) && resolved == systemPath;
    }
    // Applies the checks ToSystemPath applies to a local text (not empty, no drive letter, within
    // limits) without building a copy.
    return !text.empty() && !HasDriveLetter(text) && text == systemPath && quillon::PathWithinLimits(text);
}

std::string RemoveTrailingSlash(const std::string& text)
{
    std::string result = TrimRight(text);
    if (!result.empty() && IsPathSeparator(result.back()))
        result.pop_back();
    return result;
}

std::string AddTrailingSlash(const std::string& text, char separator)
{
    // AddTrailingSlash("dir  ", '/') gives "dir/". An empty text stays empty, so an empty folder
    // never turns into the root.
    std::string result = TrimRight(text);
    if (!result.empty() && !IsPathSeparator(result.back()))
        result += separator;
    return result;
}

std::string StripLeadingDot(const std::string& text)
{
    if (!text.empty() && text[0] == '.')
        return text.substr(1);
    return text;
}

namespace {

// Where NormalizeSeparators has work to do: the first other separator, or the first separator
// followed by either; npos for a path already in shape. Most paths are: they are looked at with
// the library's searches, not character by character (every file of a copy goes through here
// several times).
size_t FirstUnnormalized(const std::string& text, char separator)
{
    const char other = separator == '/' ? '\\' : '/';
    const size_t otherAt = text.find(other);
    const char doubled[2] = {separator, separator};
    const size_t doubledAt = text.find(doubled, 0, 2);
    // A separator before the other one pairs with it.
    if (otherAt < doubledAt && otherAt > 0 && text[otherAt - 1] == separator)
        return otherAt - 1;
    // For "a/\b" with "/", the backslash at 2 follows a "/", so the pass starts at 1 and yields
    // "a/b". Starting at 2 would copy "a/" and then add a second "/". In every other case the
    // earlier of the two finds is returned.
    return std::min(otherAt, doubledAt);
}

// The pass of NormalizeSeparators from at, where the text first needs it.
std::string NormalizeFrom(const std::string& text, size_t at, char separator)
{
    const char other = separator == '/' ? '\\' : '/';
    std::string result(text, 0, at);
    result.reserve(text.size());
    for (size_t i = at; i < text.size();) {
        const char c = text[i] == other ? separator : text[i];
        // The next character is mapped before the comparison, so a separator followed by the other
        // separator also counts as a pair. For example, "a\\b" with "/" becomes "a/b".
        const char next = i + 1 < text.size() ? (text[i + 1] == other ? separator : text[i + 1]) : '\0';
        if (c == separator && next == separator) {
            result += separator;
            i += 2;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

// NormalizeSeparators on the text itself, which is left alone when in shape.
void NormalizeSeparatorsOf(std::string& text, char separator)
{
    const size_t at = FirstUnnormalized(text, separator);
    // No copy is made for a text already in shape, which is the common case.
    if (at != std::string::npos)
        text = NormalizeFrom(text, at, separator);
}

} // namespace

std::string NormalizeSeparators(const std::string& text, char separator)
{
    const size_t at = FirstUnnormalized(text, separator);
    return at == std::string::npos ? text : NormalizeFrom(text, at, separator);
}

bool DeleteFileByName(const std::string& text)
{
    // Trailing white space and one separator go first, so "x/" names the file x. An empty or
    // unresolvable name fails before anything is removed.
    const std::string name = RemoveTrailingSlash(text);
    std::string systemPath;
    if (name.empty() || !ToSystemPath(name, systemPath))
        return false;
    return quillon::RemoveFile(systemPath);
}

// ---------------------------------------------------------------------------------------------
// CFilePath

CFilePath::CFilePath()
{
    Reset();
}

CFilePath::CFilePath(const char* path)
{
    Reset();
    // A null pointer is parsed as an empty path.
    SetPath(path ? path : "");
}

CFilePath::CFilePath(const std::string& path)
{
    Reset();
    SetPath(path);
}

CFilePath::CFilePath(const CFilePath& other) : CObj()
{
    // Reset gives the separator its default, since CopyFrom does not copy it.
    Reset();
    CopyFrom(other);
}

CFilePath& CFilePath::operator=(const CFilePath& other)
{
    // CopyFrom also ignores itself; the check spares the call.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CObj* CFilePath::CreateNew() const
{
    return new CFilePath();
}

void CFilePath::Reset()
{
    m_strPath.clear();
    m_strDrive.clear();
    m_strDir.clear();
    m_strFName.clear();
    m_strExt.clear();
    m_cSeparator = '/';
    m_info = quillon::FileInfo();
    m_bAsListed = false;
}

void CFilePath::CopyFrom(const CObj& other)
{
    // Any object of another type leaves this one unchanged.
    const CFilePath* path = dynamic_cast<const CFilePath*>(&other);
    if (!path || path == this)
        return;
    m_strPath = path->m_strPath;
    m_strDrive = path->m_strDrive;
    m_strDir = path->m_strDir;
    m_strFName = path->m_strFName;
    m_strExt = path->m_strExt;
    m_info = path->m_info;
    m_bAsListed = path->m_bAsListed;
}

bool CFilePath::IsEqual(const CObj& other) const
{
    const CFilePath* path = dynamic_cast<const CFilePath*>(&other);
    if (!path)
        return false;
    // The full path and file information are not compared, so "/A/b.TXT" equals "/a/B.txt".
    return quillon::EqualsNoCaseAscii(m_strDrive, path->m_strDrive)
        && quillon::EqualsNoCaseAscii(m_strDir, path->m_strDir)
        && quillon::EqualsNoCaseAscii(m_strFName, path->m_strFName)
        && quillon::EqualsNoCaseAscii(m_strExt, path->m_strExt);
}

bool CFilePath::IsIdentical(const CFilePath& other) const
{
    return m_strPath == other.m_strPath && m_strDrive == other.m_strDrive && m_strDir == other.m_strDir
        && m_strFName == other.m_strFName && m_strExt == other.m_strExt
        && m_info.attributes == other.m_info.attributes && m_info.creationTime == other.m_info.creationTime
        && m_info.lastAccessTime == other.m_info.lastAccessTime && m_info.lastWriteTime == other.m_info.lastWriteTime
        && m_info.sizeHigh == other.m_info.sizeHigh && m_info.sizeLow == other.m_info.sizeLow
        && m_bAsListed == other.m_bAsListed;
}

const std::string& CFilePath::GetPathString()
{
    // The returned reference is the member, rebuilt from the parts on each call; the method is not
    // const for that reason.
    BuildPath();
    return m_strPath;
}

void CFilePath::SetFromFind(const quillon::FolderEntry& hit)
{
    Reset();
    // The added "/" makes SetPath put the whole path into the folder part, so "/data/pics" becomes
    // folder "/data/pics/" with an empty name.
    if (hit.isFolder)
        SetPath(AddTrailingSlash(hit.fullPath, '/'));
    else
        SetPath(hit.fullPath);
    // Comes after SetPath, because the Reset inside SetFromFind has already cleared the
    // information and SetPath leaves it alone.
    TakeFileInfo(hit);
}

void CFilePath::TakeFileInfo(const quillon::FolderEntry& hit)
{
    m_info = quillon::FileInfo();
    m_info.SetSize(hit.GetLength());
    constexpr uint32_t kKept = quillon::kAttrReadOnly | quillon::kAttrDirectory
        | quillon::kAttrCompressed | quillon::kAttrSystem | quillon::kAttrHidden
        | quillon::kAttrTemporary | quillon::kAttrNormal | quillon::kAttrArchive;
    // Attribute bits outside the kept set are dropped.
    m_info.attributes = hit.info.attributes & kKept;
    m_info.lastWriteTime = hit.info.lastWriteTime;
    m_info.lastAccessTime = hit.info.lastAccessTime;
    m_info.creationTime = hit.info.creationTime;
}

void CFilePath::SetFromListing(const quillon::FolderEntry& hit)
{
    if (IsSharePathText(hit.fullPath)) {
        SetFromFind(hit);
        return;
    }
    Reset();
    std::string location = hit.fullPath;
    // A listed folder ends in "/", and an empty path becomes "/". Nothing is trimmed, since white
    // space can belong to a listed name.
    if (hit.isFolder && (location.empty() || location.back() != '/'))
        location += '/';
    const size_t slash = location.rfind('/');
    const size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    m_strDir = location.substr(0, fileStart);
    const size_t dot = location.rfind('.');
    // A dot before fileStart lies in a folder name, so "/v1.2/readme" gets no extension.
    // "/srv/a.tar.gz" gets the name "a.tar" and the extension ".gz".
    if (dot == std::string::npos || dot < fileStart) {
        m_strFName = location.substr(fileStart);
    } else {
        m_strFName = location.substr(fileStart, dot - fileStart);
        m_strExt = location.substr(dot);
    }
    m_strPath = std::move(location);
    // Set before Normalize so that the listed branch runs.
    m_bAsListed = true;
    Normalize();
    TakeFileInfo(hit);
}

void CFilePath::JoinAsListed(const CFilePath& other)
{
    // The flag is only ever turned on here, never off.
    if (other.m_bAsListed && !m_bAsListed && !IsUncPath())
        m_bAsListed = true;
}

std::string CFilePath::WithoutTrailingSlash() const
{
    // Only a final "/" is removed; a final "\" of a listed name stays.
    if (!m_strPath.empty() && m_strPath.back() == '/')
        return m_strPath.substr(0, m_strPath.size() - 1);
    return m_strPath;
}

void CFilePath::SetPath(const std::string& text)
{
    // Any text parsed here follows typed-path rules, even if the object was listed before.
    m_bAsListed = false;
    std::string location = quillon::TrimAscii(text);
    // Only a text with a colon can be a URL; a plain path, the common case by far, skips the look.
    if (location.find(':') != std::string::npos) {
        CStringTokenizer tokenizer(location, true);
        const std::string scheme = tokenizer.GetNextNonEmptyToken(":");
        const std::string rest = tokenizer.GetRemainder();
        // Only the schemes file, ftp and network followed by "//" are stripped. Any other text
        // with a colon is parsed as it stands, so "C:\x" keeps its drive.
        if ((scheme == "file" || scheme == "ftp" || scheme == "network") && rest.compare(0, 2, "//") == 0)
            location = quillon::TrimAscii(rest.substr(2));
    }

    m_strDrive.clear();
    m_strDir.clear();
    m_strFName.clear();
    m_strExt.clear();
    size_t start = 0;
    if (HasDriveLetter(location)) {
        // The drive part is exactly two characters, and the folder search starts after them.
        m_strDrive = location.substr(0, 2);
        start = 2;
    }
    const size_t lastSeparator = location.find_last_of("/\\");
    size_t fileStart = start;
    // The last separator of either kind splits folder from file. "C:a.txt" has none, so its folder
    // is empty.
    if (lastSeparator != std::string::npos && lastSeparator >= start) {
        m_strDir = location.substr(start, lastSeparator + 1 - start);
        fileStart = lastSeparator + 1;
    }
    const std::string file = location.substr(fileStart);
    const size_t dot = file.rfind('.');
    // The split uses the last dot of the file part only. ".profile" gives an empty name and the
    // extension ".profile".
    if (dot == std::string::npos) {
        m_strFName = file;
    } else {
        m_strFName = file.substr(0, dot);
        m_strExt = file.substr(dot);
    }

    // The full path keeps the parsed text rather than being rebuilt; Normalize only fixes its
    // separators.
    m_strPath = std::move(location);
    Normalize();
}

const std::string& CFilePath::BuildPath()
{
    // Normalizes the parts first so the folder is rooted. For example, folder "docs", name "a" and
    // extension "txt" give "/docs", then "/docs\a.txt", and the second Normalize turns that into
    // "/docs/a.txt".
    Normalize();
    std::string path;
    if (!m_strDrive.empty()) {
        // Only the drive's letter is taken; the colon is always written anew.
        path += m_strDrive[0];
        path += ':';
    }
    if (!m_strDir.empty()) {
        path += m_strDir;
        // A listed folder counts only "/" as its end. Otherwise either separator counts, and the
        // "\" added here is mapped to the object's separator by the second Normalize.
        if (m_bAsListed ? m_strDir.back() != '/' : !IsPathSeparator(m_strDir.back()))
            path += m_bAsListed ? '/' : '\\';
    }
    path += m_strFName;
    if (!m_strExt.empty()) {
        if (m_strExt[0] != '.')
            path += '.';
        path += m_strExt;
    }
    m_strPath = std::move(path);
    Normalize();
    return m_strPath;
}

void CFilePath::Normalize()
{
    if (m_bAsListed) {
        // Only "/" separates listed names; their "\\" stay as they are.
        m_cSeparator = '/';
        // A listed folder is rooted with "/". Its backslashes are left as bytes of names, and only
        // doubled slashes are collapsed.
        if (!m_strDir.empty() && m_strDir[0] != '/')
            m_strDir.insert(m_strDir.begin(), '/');
        CollapseSlashesOf(m_strPath);
        CollapseSlashesOf(m_strDir);
        return;
    }
    // Checked before the separators are collapsed, while the folder still starts with two
    // backslashes.
    const bool share = IsUncPath();
    m_cSeparator = share ? '\\' : '/';
    if (!m_strDir.empty() && !IsPathSeparator(m_strDir[0]))
        m_strDir.insert(m_strDir.begin(), m_cSeparator);
    NormalizeSeparatorsOf(m_strPath, m_cSeparator);
    NormalizeSeparatorsOf(m_strDir, m_cSeparator);
    // For folder "\\srv\sh\", the pass gives "\srv\sh\" and the insert restores "\\srv\sh\". The
    // full path is rebuilt from the parts because its own leading pair was collapsed too.
    if (share) {
        // The pass above collapsed the two leading backslashes that make the share path.
        m_strDir.insert(m_strDir.begin(), '\\');
        m_strPath = m_strDrive + AddTrailingSlash(m_strDir, '\\') + m_strFName + m_strExt;
    }
}

std::string CFilePath::GetFileName(bool withExtension) const
{
    return withExtension ? m_strFName + m_strExt : m_strFName;
}

std::string CFilePath::GetExtension(bool withoutDot) const
{
    // ".TXT" gives ".txt", or "txt" without the dot.
    const std::string extension = quillon::ToLowerAscii(m_strExt);
    return withoutDot ? StripLeadingDot(extension) : extension;
}

bool CFilePath::IsZip() const
{
    // Matches "zip" in any case, with or without the leading dot.
    return quillon::EqualsNoCaseAscii(StripLeadingDot(m_strExt), "zip");
}

bool CFilePath::IsUncPath() const
{
    // A path with a drive is never a share path, whatever its folder holds.
    return m_strDrive.empty() && IsSharePathText(m_strDir);
}

std::string CFilePath::GetFtpDir() const
{
    std::string folder = m_strDir;
    if (m_bAsListed) {
        CollapseSlashesOf(folder);
    } else {
        // The share folder "\\srv\sh\" becomes "//srv/sh/", and the pass then gives "/srv/sh/".
        for (char& c : folder) {
            if (c == '\\')
                c = '/';
        }
        folder = NormalizeSeparators(folder, '/');
    }
    if (folder.empty())
        return "/";
    // The rooting test accepts either separator, so a listed folder starting with "\" gets no "/"
    // in front.
    return (IsPathSeparator(folder[0]) ? std::string() : std::string("/")) + AddTrailingSlash(folder, '/');
}

void CFilePath::RemoveDrive()
{
    m_strDrive.clear();
    BuildPath();
}

void CFilePath::SetDir(const std::string& folder)
{
    // "/" is appended unless the folder is empty; BuildPath then roots it.
    m_strDir = AddTrailingSlash(folder, '/');
    BuildPath();
}

void CFilePath::SetFileName(const std::string& fileName)
{
    const size_t dot = fileName.find('.');
    // A dot at 0 does not split, so ".bashrc" becomes the name and the old extension stays.
    if (dot != std::string::npos && dot != 0) {
        m_strFName = fileName.substr(0, dot);
        m_strExt = fileName.substr(dot);
    } else {
        m_strFName = fileName;
    }
    BuildPath();
}

void CFilePath::SetFileTitle(const std::string& title)
{
    m_strFName = title;
    BuildPath();
}

void CFilePath::SetExtension(const std::string& extension)
{
    // "txt" is stored as ".txt", and an empty extension clears it.
    if (extension.empty() || extension[0] == '.')
        m_strExt = extension;
    else
        m_strExt = "." + extension;
    BuildPath();
}

void CFilePath::SetFileTitleAndExtension(const std::string& title, const std::string& extension)
{
    // A rebuild between the two would change nothing the second one does not redo.
    m_strFName = title;
    if (extension.empty() || extension[0] == '.')
        m_strExt = extension;
    else
        m_strExt = "." + extension;
    BuildPath();
}

bool CFilePath::AppendLastFolder(const CFilePath& base)
{
    const std::vector<std::string> tokens = FolderTokens(base.m_strDir, base.m_bAsListed);
    if (tokens.empty())
        return false;
    // A one-letter folder name appended to an empty folder keeps its name: the copied folder must
    // land under its own name whatever the destination root looks like.
    JoinAsListed(base);
    // With this folder "/dst/" and a last base name "photos", the folder becomes "/dst/photos/".
    m_strDir = AddTrailingSlash(m_strDir, '/') + AddTrailingSlash(tokens.back(), '/');
    BuildPath();
    return true;
}

bool CFilePath::AppendFolder(const CFilePath& other)
{
    JoinAsListed(other);
    // "/dst/" plus "/src/" gives "/dst//src/", and the rebuild's normalization collapses it to
    // "/dst/src/". The result is always TRUE.
    m_strDir = AddTrailingSlash(m_strDir, '/') + AddTrailingSlash(other.m_strDir, '/');
    BuildPath();
    return true;
}

bool CFilePath::MakeRelative(const CFilePath& base)
{
    const std::string& other = base.m_strDir;
    // Compares characters, not folder names. "/data/ab/" against "/data/a/" shares "/data/a",
    // leaving "b/", which BuildPath roots to "/b/". The result is always TRUE.
    const size_t limit = std::min(m_strDir.size(), other.size());
    size_t common = 0;
    while (common < limit && m_strDir[common] == other[common])
        ++common;
    if (common > 0) {
        m_strDir.erase(0, common);
        BuildPath();
    }
    return true;
}

bool CFilePath::Exists()
{
    // Cleared even when the name turns out empty; the rest of the information is reset only once a
    // name exists.
    m_info.attributes = 0;
    // A listed path drops only a final "/", keeping trailing white space and backslashes as parts
    // of the name.
    std::string name = m_bAsListed ? WithoutTrailingSlash() : RemoveTrailingSlash(m_strPath);
    // The root folder has no name left once its separator is dropped, yet it exists.
    if (name.empty() && quillon::TrimAscii(m_strPath) == "/")
        name = "/";
    if (name.empty())
        return false;
    m_info = quillon::FileInfo();
    std::string systemPath;
    if (!ToSystemPath(name, systemPath))
        return false;
    return quillon::QueryFileInfo(systemPath, m_info);
}

bool CFilePath::FolderExists() const
{
    CFilePath folder;
    if (m_bAsListed) {
        // A listed path is copied to keep its listed flag, which SetPath would clear.
        folder = *this;
        folder.m_strFName.clear();
        folder.m_strExt.clear();
        folder.BuildPath();
    } else {
        folder.SetPath(GetDriveDir());
    }
    // Fails for an existing entry that is not a directory.
    return folder.Exists() && (folder.m_info.attributes & quillon::kAttrDirectory) != 0;
}

bool CFilePath::Delete() const
{
    if (!m_bAsListed)
        return DeleteFileByName(m_strPath);
    const std::string name = WithoutTrailingSlash();
    std::string systemPath;
    return !name.empty() && ToSystemPath(name, systemPath) && quillon::RemoveFile(systemPath);
}

bool CFilePath::CreateFolder() const
{
    // An existing folder counts as success, and nothing is made.
    if (FolderExists())
        return true;
    std::string folder = GetDriveDir();
    // The final separator is dropped by the same rules Exists uses for listed and typed paths.
    if (!m_bAsListed)
        folder = RemoveTrailingSlash(folder);
    else if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    std::string systemPath;
    if (!ToSystemPath(folder, systemPath))
        return false;
    return quillon::MakeFolder(systemPath, quillon::FolderAccess::kShared);
}

bool CFilePath::CreateFolders() const
{
    if (FolderExists())
        return true;
    // The copy keeps the drive and the listed flag, and the folder is rebuilt level by level from
    // the tokens.
    CFilePath level(*this);
    level.m_strDir.clear();
    const std::vector<std::string> tokens = FolderTokens(m_strDir, m_bAsListed);
    size_t next = 0;
    if (IsUncPath() && !tokens.empty()) {
        // The server is no folder to make; the share below it exists or the walk fails there.
        level.SetDir("\\\\" + tokens[0]);
        next = 1;
    }
    for (; next < tokens.size(); ++next) {
        // Each level is rebuilt by SetDir before CreateFolder sees it, and a level that already
        // exists passes without being made.
        level.SetDir(level.m_strDir + tokens[next] + "/");
        if (!level.CreateFolder())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// CFtpPath

CObj* CFtpPath::CreateNew() const
{
    // Only the type differs from CFilePath::CreateNew; parsing and file operations are those of
    // CFilePath.
    return new CFtpPath();
}
