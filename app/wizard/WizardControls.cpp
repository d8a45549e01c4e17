/*
 * Carries out a page's refusal: focus moves to the offending control, then a warning box appears,
 * and FALSE is returned for the check to pass on.
 */
#include "app/wizard/WizardControls.h"

#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"

#include <QWidget>

bool RefuseEntry(QWidget* page, QWidget* focus, const char* text, const char* caption)
{
    if (focus)
        focus->setFocus();
    quillon::Ui().WarningBox(quillon::BoxOwner(page), text, caption);
    return false;
}
