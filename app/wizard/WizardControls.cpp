#include "app/wizard/WizardControls.h"

#include "platform/UiService.h"
#include "ui/controls/ControlIds.h"

#include <QAbstractButton>
#include <QButtonGroup>

void CheckRadioIndex(QButtonGroup* group, int index)
{
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is to be checked here.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

bool RefuseEntry(QWidget* page, QWidget* focus, const char* text, const char* caption)
{
    if (focus)
        focus->setFocus();
    quillon::Ui().WarningBox(quillon::BoxOwner(page), text, caption);
    return false;
}
