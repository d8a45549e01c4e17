#include "model/app/SystemUtils.h"

#include "platform/FileDescriptor.h"
#include "platform/KnownFolders.h"
#include "platform/TextViewer.h"
#include "platform/UiService.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the whole text and closes the file; FALSE when any of it failed. The file can hold what a
// run did with the user's files, so it is the user's alone, and a link planted at its place is
// refused rather than followed.
bool WriteInfoFile(const std::string& path, const std::string& text)
{
    quillon::CUniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0)
        return false;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // An older file keeps its mode through O_CREAT; make it private all the same.
    if ((info.st_mode & 0777) != 0600 && ::fchmod(file.Get(), 0600) != 0)
        return false;
    // The line feeds stay the line ends; a carriage return becomes a blank.
    std::string content = text;
    std::replace(content.begin(), content.end(), '\r', ' ');
    if (!quillon::WriteAll(file.Get(), content))
        return false;
    return file.Close();
}

} // namespace

std::string GetTempFolder()
{
    std::string folder = quillon::TempFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string GetPersonalFolder()
{
    return quillon::DocumentsFolder();
}

std::string GetAppDataRoot()
{
    return quillon::AppDataFolder();
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool PumpMessages()
{
    return quillon::Ui().PumpMessages();
}

void ErrorBox(const std::string& text)
{
    quillon::Ui().ErrorBox(text, "Error");
}

int ConfirmBox(const std::string& text, const std::string& caption)
{
    return quillon::Ui().ConfirmBox(text, caption.empty() ? "Confirmation" : caption);
}

void WarningBox(void* owner, const std::string& text, const std::string& caption)
{
    quillon::Ui().WarningBox(owner, text, caption.empty() ? "Warning" : caption);
}

void ErrorBox(void* owner, const std::string& text, const std::string& caption)
{
    quillon::Ui().ErrorBox(owner, text, caption.empty() ? "Error" : caption);
}

void InfoBox(void* owner, const std::string& text, const std::string& caption)
{
    quillon::Ui().InfoBox(owner, text, caption.empty() ? "Message" : caption);
}

void ShowTextInNotepad(const std::string& text)
{
    const std::string folder = quillon::RuntimeFolder();
    if (folder.empty())
        return;
    const std::string path = folder + "/Info.txt";
    // The viewer must find the file complete: nothing is started unless all of it was written.
    if (!WriteInfoFile(path, text))
        return;
    quillon::OpenInViewer(path);
}
