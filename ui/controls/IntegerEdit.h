#pragma once
// The exchange of a whole number with an edit control, as dialog data exchange did it: a text is
// read when it is optional blanks, an optional sign, digits and optional blanks, within the range
// of int; anything else (an empty text too) is refused with "Please enter an integer." under the
// program's name, and the focus goes to the edit with its text selected.

#include <QLineEdit>

#include <string>

namespace quillon {

// FALSE for a text that is not a whole number of the int range; value is then left alone.
bool ParseIntegerText(const std::string& text, int& value);

// Reads the edit's number, or refuses the text as above and gives FALSE.
bool ReadIntegerEdit(QLineEdit* edit, int& value);
void WriteIntegerEdit(QLineEdit* edit, int value);

} // namespace quillon
