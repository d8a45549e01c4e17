#pragma once
// Radio groups whose button ids are the indexes a page stores.

class QButtonGroup;

namespace quillon {

// Checks the button of the index in the group, or none for an index without a button.
void CheckRadioIndex(QButtonGroup* group, int index);

} // namespace quillon
