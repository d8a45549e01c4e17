#pragma once
// A location: a local path, a network share path or the path part of a "file", "ftp" or
// "network" URL, kept split into drive, folder, name and extension, with the file information
// of the entry it names. The canonical text uses "/" everywhere except in a share path
// ("\\server\share\dir\"), which keeps its backslashes.

#include "model/core/Obj.h"
#include "platform/files/FileInfo.h"

#include <string>

class CFilePath : public CObj {
public:
    CFilePath();
    CFilePath(const char* path);
    CFilePath(const std::string& path);
    CFilePath(const CFilePath& other);
    CFilePath& operator=(const CFilePath& other);
    ~CFilePath() override = default;

    CObj* CreateNew() const override;
    // Empty texts, separator "/", file information zero.
    void Reset() override;
    // Copies the four parts, the full path and the file information; the separator follows the
    // next rebuild, and the object fields stay this object's own.
    void CopyFrom(const CObj& other) override;
    // Drive, folder, name and extension equal ignoring case.
    bool IsEqual(const CObj& other) const override;
    // Every part, the full path and the file information exactly equal (the separator follows
    // the parts at the next rebuild).
    bool IsIdentical(const CFilePath& other) const;
    // Drive and folder exactly equal.
    bool HasFolderOf(const CFilePath& other) const
    {
        return m_strDrive == other.m_strDrive && m_strDir == other.m_strDir;
    }
    // Rebuilds the full path and returns it; valid until this object changes.
    virtual const std::string& GetPathString();
    // Fills the record from one listing entry: its path, size, times and attribute word.
    virtual void SetFromFind(const quillon::FolderEntry& hit);
    // The same for an entry listed from a folder of this system: its path is kept as the system
    // gave it (see IsAsListed). An entry below a share path is read as SetFromFind reads it.
    void SetFromListing(const quillon::FolderEntry& hit);
    // TRUE when the texts hold names as a folder of this system lists them: "/" alone separates,
    // and a "\" or white space at either end is a byte of a name, never converted or trimmed. A
    // path built from such a one (a listed folder or name joined to it) is one too, unless it is
    // a share path; a text parsed by SetPath never is: paths users type keep their rules.
    bool IsAsListed() const { return m_bAsListed; }
    // Before a part of other joins this path: when other holds listed names, this one does from
    // now on too (its own texts are in canonical form already), unless it is a share path.
    void JoinAsListed(const CFilePath& other);

    // Parses a path or a URL text. The full path keeps the parsed text (normalised, not rebuilt).
    void SetPath(const std::string& text);
    // Joins drive, folder, name and extension into the canonical full path and returns it.
    const std::string& BuildPath();
    void Normalize();

    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetDrive() const { return m_strDrive; }
    const std::string& GetDir() const { return m_strDir; }
    std::string GetDriveDir() const { return m_strDrive + m_strDir; }
    std::string GetFileName(bool withExtension = true) const;
    // The extension in lower case, with or without its leading ".".
    std::string GetExtension(bool withoutDot = false) const;
    bool IsZip() const;
    bool IsUncPath() const;
    // The folder as an FTP server expects it: "/" separators, rooted, a final "/"; "/" for none.
    std::string GetFtpDir() const;
    char GetSeparator() const { return m_cSeparator; }
    const quillon::FileInfo& GetFileInfo() const { return m_info; }
    void SetFileInfo(const quillon::FileInfo& info) { m_info = info; }

    void RemoveDrive();
    void SetDir(const std::string& folder);
    // "a.b.c" gives the name "a" and the extension ".b.c"; a text without a dot after its first
    // character replaces the name only and keeps the extension.
    void SetFileName(const std::string& fileName);
    void SetFileTitle(const std::string& title);
    void SetExtension(const std::string& extension);
    // SetFileTitle then SetExtension, with one rebuild.
    void SetFileTitleAndExtension(const std::string& title, const std::string& extension);
    // Appends the base's last folder name to this folder; FALSE when the base has no folder name.
    bool AppendLastFolder(const CFilePath& base);
    bool AppendFolder(const CFilePath& other);
    // Removes the leading characters this folder shares with the base's folder.
    bool MakeRelative(const CFilePath& base);

    // File system operations. Each reports failure only by its result. A share path works through
    // the share resolver and fails while its share is unknown; a drive-letter path names nothing
    // on this system and fails; a path or component too long for the file system fails.
    // Exists fills the file information (zeroed when the entry cannot be queried).
    bool Exists();
    bool FolderExists() const;
    // Removes a file; never a folder.
    bool Delete() const;
    // Makes the last level of the folder; its parent must exist.
    bool CreateFolder() const;
    // Makes every missing level of the folder, front to back; the first level that cannot be made
    // ends the walk with FALSE, and the levels made before it stay.
    bool CreateFolders() const;

protected:
    std::string m_strPath;
    std::string m_strDrive;
    std::string m_strDir;
    std::string m_strFName;
    std::string m_strExt;
    char m_cSeparator = '/';
    quillon::FileInfo m_info;
    bool m_bAsListed = false;

private:
    // The size, the times and the attribute bits kept of a listing entry.
    void TakeFileInfo(const quillon::FolderEntry& hit);
    // The full path without its final separator, as a system call gets it.
    std::string WithoutTrailingSlash() const;
};

// The location record of paths on FTP sites; its clones stay FTP paths.
class CFtpPath : public CFilePath {
public:
    CFtpPath() = default;
    CFtpPath(const std::string& path) : CFilePath(path) {}
    CFtpPath(const CFtpPath& other) = default;
    CFtpPath& operator=(const CFtpPath& other) = default;

    CObj* CreateNew() const override;
};

// Trailing white space removed, then one final "\" or "/" dropped.
std::string RemoveTrailingSlash(const std::string& text);
// Trailing white space removed, then the separator appended unless the text is empty or already
// ends in "\" or "/".
std::string AddTrailingSlash(const std::string& text, char separator);
// The text without one leading ".".
std::string StripLeadingDot(const std::string& text);
// The other separator becomes the given one, then each doubled separator becomes one in a single
// left-to-right pass (three in a row leave two).
std::string NormalizeSeparators(const std::string& text, char separator);
// Removes the file named by the text (a final separator dropped first); never a folder.
bool DeleteFileByName(const std::string& text);
// TRUE when the text is a network share path ("\\server\share...").
bool IsSharePathText(const std::string& text);
// The path a system call gets for a location text: a share path resolved to the absolute folder
// its share is mounted at, a local path as it stands. FALSE for an unresolved share, a drive
// letter (it names nothing here, and "C:/x" would otherwise act below the working folder) and a
// path beyond the file system's limits.
bool ToSystemPath(const std::string& text, std::string& systemPath);
// TRUE when ToSystemPath gives the text and that path; a local path is compared without a copy.
bool IsSystemPathOf(const std::string& text, const std::string& systemPath);
