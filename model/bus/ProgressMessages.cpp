/*
 * Each helper builds a temporary CMsgProgress, whose constructor broadcasts it; the temporary is
 * destroyed at the end of the statement.
 */
#include "model/bus/ProgressMessages.h"

#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"

void ShowFileProgress()
{
    CMsgProgress{1, PROGRESS_BAR_FILE, PROGRESS_SHOW, 0};
}

void SetFileProgress(int position, const std::string& text)
{
    CMsgProgress{PROGRESS_BAR_FILE, position, text};
}

void ShowTransferProgress()
{
    CMsgProgress{1, PROGRESS_BAR_TRANSFER, PROGRESS_SHOW, 0};
}

void HideTransferProgress()
{
    // Command 3 takes a = 0, as the command list gives it.
    CMsgProgress{0, PROGRESS_BAR_TRANSFER, PROGRESS_HIDE, 0};
}

void SetTransferProgress(int position, const std::string& text)
{
    CMsgProgress{PROGRESS_BAR_TRANSFER, position, text};
}
