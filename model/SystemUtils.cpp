/*
 * Forwards folder, file-status and message-box requests to the platform layer, adding a final "/"
 * to the temporary folder and default captions where none is given.
 */
#include "model/SystemUtils.h"

#include "platform/KnownFolders.h"
#include "platform/UiService.h"

#include <sys/stat.h>

std::string GetTempFolder()
{
    return quillon::TempFolder() + "/";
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
    // TRUE only when stat succeeds on a non-empty path that is not a directory.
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
