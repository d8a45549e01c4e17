/*
 * Each box routine builds a Box of its own kind and hands it to Record, which keeps the box and
 * picks the answer.
 */
#include "support/RecordingUi.h"

#include <utility>

namespace quillon {

int CRecordingUi::Record(Box box)
{
    // The buttons are read before the move, because box is moved-from once it is in boxes.
    const BoxButtons buttons = box.buttons;
    boxes.push_back(std::move(box));
    if (buttons == kBoxOk)
        return kIdOk;
    if (answers.empty())
        return UnattendedAnswer(buttons);
    // Answers are taken first in, first out. With {6, 7} queued, the first question gets 6 and the
    // next gets 7, and an OK-only box between them takes none.
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

void CRecordingUi::ErrorBox(const std::string& text, const std::string& caption)
{
    Record({"error", text, caption, nullptr, kBoxOk, kIconError});
}

int CRecordingUi::ConfirmBox(const std::string& text, const std::string& caption)
{
    return Record({"confirm", text, caption, nullptr, kBoxYesNoCancel, kIconQuestion});
}

void CRecordingUi::WarningBox(void* owner, const std::string& text, const std::string& caption)
{
    Record({"warning", text, caption, owner, kBoxOk, kIconNone});
}

void CRecordingUi::InfoBox(void* owner, const std::string& text, const std::string& caption)
{
    Record({"info", text, caption, owner, kBoxOk, kIconNone});
}

void CRecordingUi::ErrorBox(void* owner, const std::string& text, const std::string& caption)
{
    Record({"error", text, caption, owner, kBoxOk, kIconError});
}

int CRecordingUi::MessageBox(void* owner, const std::string& text, const std::string& caption,
    BoxButtons buttons, BoxIcon icon)
{
    return Record({"box", text, caption, owner, buttons, icon});
}

} // namespace quillon
