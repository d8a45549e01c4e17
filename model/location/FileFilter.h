#pragma once
// Which entries of a source folder take part in a transfer: whether sub-folders are entered,
// which file extensions and which folders are left out. Travels as attributes of a source node.

#include "model/core/Obj.h"
#include "platform/files/FileInfo.h"

#include <string>
#include <vector>

class CFilePath;

class CFileFilter : public CObj {
public:
    // Starts in the reset state; owners still say which state they want (Reset, SetDefaults or
    // CopyFrom), so the constructor's values are never relied upon.
    CFileFilter();
    CFileFilter(const CFileFilter& other);
    CFileFilter& operator=(const CFileFilter& other);
    ~CFileFilter() override = default;

    CObj* CreateNew() const override;
    // Sub-folders off, show file on, no exclusions.
    void Reset() override;
    // As Reset, but sub-folders are entered.
    void SetDefaults() override;
    // Copies the settings and rebuilds the extension list from the exclude text.
    void CopyFrom(const CObj& other) override;
    void WriteAttributes(std::string& out) const override;
    // Takes the "ffilter-" and "tf-exclude" pairs; TRUE for every key. The exclude text is kept
    // as read: the extension list is built by SetExcludeText or CopyFrom.
    bool ReadAttribute(const std::string& key, const std::string& value) override;

    // TRUE when the location's extension (lower case, no dot) is an excluded one.
    virtual bool IsExcludedExtension(const CFilePath& location) const;
    // TRUE when the location's full path names an excluded folder (case and "\" or "/" aside).
    virtual bool IsExcludedFolder(const CFilePath& location) const;
    // TRUE when a listing entry is to be skipped.
    virtual bool IsExcluded(const quillon::FolderEntry& hit) const;

    void SetExcludeText(const std::string& text);
    // Trims the exclude text and splits it at blanks, ";", ",", CR and LF into the extension list.
    void SplitExcludeText();

    int GetIncludeSubFolders() const { return m_bIncludeSubFolders; }
    void SetIncludeSubFolders(int include) { m_bIncludeSubFolders = include; }
    int GetShowFile() const { return m_nShowFile; }
    void SetShowFile(int showFile) { m_nShowFile = showFile; }
    const std::string& GetExcludeText() const { return m_strExclude; }
    const std::vector<std::string>& GetExcludedExtensions() const { return m_arrExcludeExt; }
    const std::vector<std::string>& GetExcludedFolders() const { return m_arrExcludeFolders; }
    // Replaces the excluded folders with the given ones, in their order.
    void SetExcludedFolders(const std::vector<std::string>& folders) { m_arrExcludeFolders = folders; }

protected:
    int m_bIncludeSubFolders = 0;
    int m_nShowFile = 1;
    std::string m_strExclude;
    std::vector<std::string> m_arrExcludeExt;
    std::vector<std::string> m_arrExcludeFolders;
};
