/*
 * Holds a source node's transfer filter and decides, for each folder listing entry, whether it is
 * skipped. The exclude text is the stored form, and SplitExcludeText derives the extension list
 * from it, so SetExcludeText and CopyFrom both rebuild the list. Excluded folders are kept and
 * written one attribute per folder.
 */
#include "model/location/FileFilter.h"

#include "model/location/FilePath.h"
#include "model/core/StringTokenizer.h"
#include "platform/text/StrUtil.h"

namespace {

// The form folders are compared in: a final "/", lower case, "/" for every "\".
std::string FolderKey(const std::string& folder)
{
    std::string key = quillon::ToLowerAscii(AddTrailingSlash(folder, '/'));
    for (char& c : key) {
        if (c == '\\')
            c = '/';
    }
    return key;
}

} // namespace

CFileFilter::CFileFilter()
{
    Reset();
}

CFileFilter::CFileFilter(const CFileFilter& other) : CObj()
{
    Reset();
    CopyFrom(other);
}

CFileFilter& CFileFilter::operator=(const CFileFilter& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CObj* CFileFilter::CreateNew() const
{
    return new CFileFilter();
}

void CFileFilter::Reset()
{
    CObj::Reset();
    m_bIncludeSubFolders = 0;
    m_nShowFile = 1;
    m_strExclude.clear();
    m_arrExcludeExt.clear();
    m_arrExcludeFolders.clear();
}

void CFileFilter::SetDefaults()
{
    Reset();
    m_bIncludeSubFolders = 1;
}

void CFileFilter::CopyFrom(const CObj& other)
{
    const CFileFilter* filter = dynamic_cast<const CFileFilter*>(&other);
    // A source of another class, or this same object, leaves everything unchanged. The base class
    // fields are not copied.
    if (!filter || filter == this)
        return;
    m_bIncludeSubFolders = filter->m_bIncludeSubFolders;
    m_nShowFile = filter->m_nShowFile;
    m_strExclude = filter->m_strExclude;
    m_arrExcludeFolders = filter->m_arrExcludeFolders;
    SplitExcludeText();
}

void CFileFilter::WriteAttributes(std::string& out) const
{
    CObj::WriteAttributes(out);
    out += FormatIntAttribute("ffilter-incsubfolders", m_bIncludeSubFolders);
    out += FormatAttribute("tf-exclude", m_strExclude);
    out += FormatIntAttribute("ffilter-showfile", m_nShowFile);
    // Each folder is written as its own attribute under the same key. ReadAttribute appends them
    // in order, and the Reset inside SetDefaults clears the list first, so reading a node twice
    // does not duplicate folders.
    for (const std::string& folder : m_arrExcludeFolders)
        out += FormatAttribute("ffilter-excludefolders", folder);
}

bool CFileFilter::ReadAttribute(const std::string& key, const std::string& value)
{
    CObj::ReadAttribute(key, value);
    // Unknown keys are ignored. A node without "ffilter-incsubfolders" keeps the SetDefaults value
    // 1, so sub-folders are entered.
    if (key == "ffilter-incsubfolders")
        m_bIncludeSubFolders = quillon::AtoiAscii(value);
    else if (key == "tf-exclude")
        m_strExclude = value;
    else if (key == "ffilter-showfile")
        m_nShowFile = quillon::AtoiAscii(value);
    else if (key == "ffilter-excludefolders")
        m_arrExcludeFolders.push_back(value);
    return true;
}

bool CFileFilter::IsExcludedExtension(const CFilePath& location) const
{
    const std::string extension = location.GetExtension(true);
    if (extension.empty())
        return false;
    for (const std::string& excluded : m_arrExcludeExt) {
        // Only the excluded entry is lower-cased here, so an entry "TMP" matches when the
        // extension reads "tmp".
        if (quillon::ToLowerAscii(excluded) == extension)
            return true;
    }
    return false;
}

bool CFileFilter::IsExcludedFolder(const CFilePath& location) const
{
    const std::string key = FolderKey(location.GetPath());
    for (const std::string& folder : m_arrExcludeFolders) {
        if (FolderKey(folder) == key)
            return true;
    }
    return false;
}

bool CFileFilter::IsExcluded(const quillon::FolderEntry& hit) const
{
    if (hit.IsDots())
        return true;
    const CFtpPath path(hit.fullPath);
    // Folders also go through the extension test below, so a folder whose name ends in an excluded
    // extension is skipped.
    if (hit.isFolder) {
        if (m_bIncludeSubFolders == 0)
            return true;
        if (IsExcludedFolder(path))
            return true;
    }
    return IsExcludedExtension(path);
}

void CFileFilter::SetExcludeText(const std::string& text)
{
    m_strExclude = text;
    SplitExcludeText();
}

void CFileFilter::SplitExcludeText()
{
    // The stored text itself is trimmed, so the tokenizer needs no trimming. " tmp; bak,,obj "
    // becomes "tmp; bak,,obj" and the list "tmp", "bak", "obj", with empty tokens dropped.
    m_strExclude = quillon::TrimAscii(m_strExclude);
    m_arrExcludeExt.clear();
    CStringTokenizer(m_strExclude, false).SplitAll(" ;,\n\r", m_arrExcludeExt);
}
