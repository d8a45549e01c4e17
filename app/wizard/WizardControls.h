#pragma once
// Small control helpers of the wizard pages.

class QWidget;

// A refused page check: the focus to the control (when one is given) and an OK box with the text
// and the caption, owned by the page. Always FALSE, for the check to return.
bool RefuseEntry(QWidget* page, QWidget* focus, const char* text, const char* caption);
