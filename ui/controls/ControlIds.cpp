/*
 * Writes and reads a control's id as the decimal text of its objectName.
 */
#include "ui/controls/ControlIds.h"

namespace quillon {

void SetControlId(QWidget* control, int id)
{
    if (control && id != kNoControlId)
        control->setObjectName(QString::number(id));
}

int GetControlId(const QWidget* control)
{
    if (!control)
        return kNoControlId;
    bool ok = false;
    const int id = control->objectName().toInt(&ok);
    // A name that is not a number, such as a class name, gives kNoControlId.
    return ok ? id : kNoControlId;
}

} // namespace quillon
