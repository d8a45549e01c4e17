/*
 * Default drop handling for a page: each operation refuses the drag and answers no effect, and
 * OnDrop reports that the drop was not taken.
 */
#include "app/pages/DropPage.h"

bool CDropPage::OnDrop(const QMimeData*, int, QPoint)
{
    return false;
}

int CDropPage::OnDragEnter(const QMimeData*, int, QPoint)
{
    return DROPEFFECT_NONE;
}

int CDropPage::OnDragOver(const QMimeData*, int, QPoint)
{
    return DROPEFFECT_NONE;
}

int CDropPage::OnDropEx(const QMimeData*, int, int, QPoint)
{
    return DROPEFFECT_NONE;
}

int CDropPage::OnDragScroll(int, QPoint)
{
    return DROPEFFECT_NONE;
}
