/*
 * Parses whole-number text by hand in a long long, and wraps it for QLineEdit: a failed read shows
 * the warning box and puts the focus back on the edit with its text selected.
 */
#include "ui/controls/IntegerEdit.h"

#include "ui/app/GuiStartup.h"

#include <climits>

namespace quillon {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool ParseIntegerText(const std::string& text, int& value)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t digitsStart = i;
    long long number = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // The limit lets INT_MAX + 1 through, so "-2147483648" still parses; the range check after
        // the sign refuses "+2147483648".
        number = number * 10 + (text[i] - '0');
        // Past the range already: the rest cannot bring it back.
        if (number > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++i;
    }
    // A sign with no digits, such as "-" or " + ", fails here.
    if (i == digitsStart)
        return false;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // Blanks inside the number, as in "1 2", end the digit loop and leave text unread here.
    if (i != text.size())
        return false;
    if (negative)
        number = -number;
    if (number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

bool ReadIntegerEdit(QLineEdit* edit, int& value)
{
    if (!edit)
        return false;
    if (ParseIntegerText(edit->text().toStdString(), value))
        return true;
    ProgramMessageBox(edit->window(), "Please enter an integer.", kBoxOk, kIconWarning);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

void WriteIntegerEdit(QLineEdit* edit, int value)
{
    if (edit)
        edit->setText(QString::number(value));
}

} // namespace quillon
