/*
 * Keeps the solution entries of one folder as a list of CProject objects that it deletes itself,
 * and changes the files behind them. Scan rebuilds the list from the folder, and FillList mirrors
 * the list into rows that hold the entry pointers. CreateProject, RemoveProject and CloneProject
 * do the file step first and change the list only once it has succeeded. Names are compared
 * ignoring case, and MakeUniqueName finds a free one by appending "(N)".
 */
#include "app/project/ProjectDoc.h"

#include "app/project/ProjectFiles.h"
#include "model/app/AppSettings.h"
#include "model/location/FilePath.h"
#include "platform/files/FileSystem.h"
#include "platform/versions/ReplacementFile.h"
#include "platform/text/StrUtil.h"

#include <QIcon>
#include <QListWidget>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

const std::string kEmptySolutionText =
    "<NODE  name='ROOT' value='' guid='' sibindex='0' type='1' modified='0' state='0' doc='' ></NODE>";

namespace {

bool HasDatExtension(const std::string& fileName)
{
    // The last four characters are compared ignoring ASCII case, so "Home.DAT" is listed; ".dat"
    // alone also matches and gives an entry with an empty name.
    return fileName.size() >= 4
        && quillon::EqualsNoCaseAscii(std::string_view(fileName).substr(fileName.size() - 4), ".dat");
}

bool NamesEqualNoCase(const std::string& a, const std::string& b)
{
    // Both texts are read as UTF-8, so non-ASCII letters compare ignoring case as well.
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

} // namespace

void CProjectDoc::Scan(const std::string& folder)
{
    m_strFolder = folder;
    // The old entries are deleted first, so rows that still point at them must be refilled after a
    // scan.
    DeleteAll();
    const std::string where = folder.empty() ? CAppSettings::GetProjectsFolder()
                                             : AddTrailingSlash(folder, '/');
    // The unique_ptr closes the directory on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(where.c_str()), ::closedir);
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !HasDatExtension(name))
            continue;
        struct stat info {};
        // A link counts as what it leads to; one that leads nowhere is still a file name.
        if (::stat((where + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        names.push_back(name);
    }
    // The folder lists in no particular order, and each entry's image follows its position.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        AddTail(new CProject(where + name));
}

void CProjectDoc::FillList(QListWidget& list, const std::vector<QIcon>& images) const
{
    list.clear();
    int position = 0;
    for (CProject* project : m_list) {
        auto* item = new QListWidgetItem(QString::fromStdString(project->GetName()));
        // The image follows the position: the twelfth entry, at position 11, gets image 1.
        const int image = position % 10;
        if (size_t(image) < images.size())
            item->setIcon(images[size_t(image)]);
        item->setData(kImageIndexRole, image);
        item->setData(kProjectRole, QVariant::fromValue(quintptr(project)));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        list.addItem(item);
        ++position;
    }
}

CProject* CProjectDoc::FindByName(const std::string& name) const
{
    // An empty name matches no entry, even an entry whose name is empty.
    if (name.empty())
        return nullptr;
    for (CProject* project : m_list)
        if (NamesEqualNoCase(project->GetName(), name))
            return project;
    return nullptr;
}

std::optional<std::string> CProjectDoc::MakeUniqueName(const std::string& name) const
{
    if (!FindByName(name))
        return name;
    for (int n = 0; n < kUniqueNameTries; ++n) {
        // "Home" is tried first, then "Home(0)", "Home(1)" and so on up to "Home(199)".
        std::string candidate = quillon::StrFormat("%s(%d)", name.c_str(), n);
        if (!FindByName(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::string CProjectDoc::GetFilePath(const std::string& name)
{
    // The Projects folder, once looked up, is kept as the folder text for later calls.
    if (m_strFolder.empty())
        m_strFolder = CAppSettings::GetProjectsFolder();
    return AddTrailingSlash(m_strFolder, '/') + name + ".dat";
}

CProject* CProjectDoc::CreateProject(std::string& name, CProject& chosen)
{
    const std::optional<std::string> unique = MakeUniqueName(name);
    if (!unique)
        return nullptr;
    // The caller's name is changed to the unique form before the file is made, so it sees the name
    // that was used.
    name = *unique;
    const std::string path = GetFilePath(name);
    std::string reason;
    if (!projectfiles::WriteNewFile(path, kEmptySolutionText, reason)) {
        projectfiles::ReportFileError("creating", path, reason);
        return nullptr;
    }
    auto* project = new CProject(path);
    AddTail(project);
    // chosen receives a copy; the entry itself stays owned by the list.
    chosen.CopyFrom(*project);
    return project;
}

bool CProjectDoc::RemoveProject(CProject* project)
{
    if (!project)
        return false;
    // "/p/Home.dat" is parked as "/p/Home.dat.OFF", which no longer ends in ".dat", so Scan leaves
    // it out.
    const std::string parked = project->GetPath() + ".OFF";
    struct stat info {};
    // lstat checks the parked name itself rather than where a link leads; a directory there is
    // reported with the "is a directory" reason.
    if (::lstat(parked.c_str(), &info) == 0 && !quillon::RemoveFile(parked)) {
        projectfiles::ReportFileError("removing", parked,
            quillon::SystemErrorText(S_ISDIR(info.st_mode) ? EISDIR : errno));
        return false;
    }
    if (std::rename(project->GetPath().c_str(), parked.c_str()) != 0) {
        projectfiles::ReportFileError("renaming " + project->GetPath() + " to", parked,
            quillon::SystemErrorText(errno));
        return false;
    }
    // The entry leaves the list only after its file has moved, and its pointer is invalid from
    // here on.
    Remove(project);
    delete project;
    return true;
}

CProject* CProjectDoc::CloneProject(const CProject& source)
{
    const std::optional<std::string> unique = MakeUniqueName(source.GetName());
    if (!unique)
        return nullptr;
    // The copy keeps the source's folder and extension and takes only the unique title.
    const std::string path = source.GetPathWithTitle(*unique);
    std::string reason;
    if (!projectfiles::CopyToNewFile(source.GetPath(), path, reason)) {
        projectfiles::ReportFileError("copying " + source.GetPath() + " to", path, reason);
        return nullptr;
    }
    auto* project = new CProject(source);
    project->SetPath(path);
    AddTail(project);
    return project;
}

CProject* CProjectDoc::GetAt(size_t index) const
{
    if (index >= m_list.size())
        return nullptr;
    // The list is walked from its start, so the cost grows with the index.
    return *std::next(m_list.begin(), long(index));
}
