/*
 * Runs the installed picker service once from this object's title, start folder and New Folder
 * setting, and returns whether a folder came back.
 */
#include "app/wizard/BrowseForFolder.h"

#include "app/wizard/PickerService.h"

bool CBrowseForFolder::Browse(std::string& result)
{
    result.clear();
    std::string chosen;
    if (quillon::Pickers().PickFolder(m_pOwner, m_strTitle,
            quillon::PickerStartFolder(m_strStartFolder), HasNewFolderButton(), chosen))
        result = chosen;
    return !result.empty();
}
