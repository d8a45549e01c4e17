/*
 * Holds one solution file's path and derives its name and file name from it, so SetPath is the one
 * place the three texts are set together. Rename moves the file on disk through the project file
 * helpers and takes the new path only after the move succeeds.
 */
#include "app/project/Project.h"

#include "app/project/ProjectFiles.h"

#include "platform/text/StrUtil.h"

#include <algorithm>

CProject::CProject(const std::string& path)
{
    SetPath(path);
}

CObj* CProject::CreateNew() const
{
    return new CProject();
}

void CProject::Reset()
{
    CObj::Reset();
    m_strName.clear();
    m_strFileName.clear();
    m_strPath.clear();
}

void CProject::CopyFrom(const CObj& other)
{
    CObj::CopyFrom(other);
    if (const auto* project = dynamic_cast<const CProject*>(&other)) {
        m_strName = project->m_strName;
        m_strFileName = project->m_strFileName;
        m_strPath = project->m_strPath;
    }
}

void CProject::SetPath(const std::string& path)
{
    // Reset comes first so that no object field of an earlier path or copy survives the new path.
    Reset();
    m_strPath = path;
    const size_t slash = path.rfind('/');
    // "/p/Home.dat" gives the file name "Home.dat" and the name "Home"; a path without "/" is its
    // own file name.
    m_strFileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = m_strFileName.rfind('.');
    m_strName = dot == std::string::npos ? m_strFileName : m_strFileName.substr(0, dot);
}

std::string CProject::GetFolder() const
{
    const size_t slash = m_strPath.rfind('/');
    return slash == std::string::npos ? std::string() : m_strPath.substr(0, slash + 1);
}

std::string CProject::GetExtension() const
{
    // The extension is whatever the file name holds past the name: "Home.dat" minus "Home" is
    // ".dat", and without a dot the name is the whole file name, so this is empty.
    return m_strFileName.substr(m_strName.size());
}

std::string CProject::GetPathWithTitle(const std::string& title) const
{
    // For "/p/Home.dat" and "Work" this is "/p/" + "Work" + ".dat", that is "/p/Work.dat".
    return GetFolder() + title + GetExtension();
}

bool CProject::Rename(const std::string& newName)
{
    // The own name returns before validation, so it succeeds even when it would not pass
    // IsValidName.
    if (newName == m_strName)
        return true;
    const std::string newPath = GetPathWithTitle(newName);
    std::string reason;
    if (!IsValidName(newName)) {
        projectfiles::ReportFileError("renaming to", newPath, "Invalid file name");
        return false;
    }
    if (!projectfiles::MoveNoReplace(m_strPath, newPath, reason)) {
        projectfiles::ReportFileError("renaming " + m_strPath + " to", newPath, reason);
        return false;
    }
    // The path is taken only after a successful move, so every failure leaves all three texts as
    // they were.
    SetPath(newPath);
    return true;
}

bool CProject::IsValidName(const std::string& name)
{
    // all_of is true for an empty range, so an empty name counts as blank and is refused.
    const bool blank = std::all_of(name.begin(), name.end(), quillon::IsSpaceAscii);
    return !blank && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}
