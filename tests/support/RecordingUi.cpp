#include "support/RecordingUi.h"

namespace quillon {

void CRecordingUi::ErrorBox(const std::string& text, const std::string& caption)
{
    boxes.push_back({"error", text, caption});
}

int CRecordingUi::ConfirmBox(const std::string& text, const std::string& caption)
{
    boxes.push_back({"confirm", text, caption});
    if (answers.empty())
        return kIdCancel;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

void CRecordingUi::WarningBox(void*, const std::string& text, const std::string& caption)
{
    boxes.push_back({"warning", text, caption});
}

} // namespace quillon
