#include "model/app/SystemUtils.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileInfo.h"
#include "platform/desktop/KnownFolders.h"
#include "platform/desktop/TextViewer.h"
#include "platform/desktop/UiService.h"

#include <algorithm>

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
    quillon::FileInfo info;
    return !path.empty() && quillon::QueryFileInfo(path, info) && !info.IsFolder();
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
    // The line feeds stay the line ends; a carriage return becomes a blank.
    std::string content = text;
    std::replace(content.begin(), content.end(), '\r', ' ');
    // The viewer must find the file complete: nothing is started unless all of it was written.
    // The file can hold what a run did with the user's files, so it is the user's alone, and a
    // link planted at its place is replaced, never followed.
    const std::string path = folder + "/Info.txt";
    if (!quillon::WriteFileAtomically(path, content, 0600, nullptr))
        return;
    quillon::OpenInViewer(path);
}
