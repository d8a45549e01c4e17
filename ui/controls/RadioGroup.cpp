#include "ui/controls/RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace quillon {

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

} // namespace quillon
