#pragma once
// Small control helpers of the wizard pages.

class QButtonGroup;
class QWidget;

// Checks the button of the index in the group, or none for an index without a button.
void CheckRadioIndex(QButtonGroup* group, int index);
// A refused page check: the focus to the control (when one is given) and an OK box with the text
// and the caption, owned by the page. Always FALSE, for the check to return.
bool RefuseEntry(QWidget* page, QWidget* focus, const char* text, const char* caption);
