#pragma once
// A user interface for tests: installs itself while it lives, remembers every box and answers
// questions from a queue.

#include "platform/UiService.h"

#include <string>
#include <vector>

namespace quillon {

// For tests: remembers every box and answers questions from a queue (Cancel when it is empty).
class CRecordingUi : public IUiService {
public:
    struct Box {
        std::string kind; // "error", "confirm" or "warning"
        std::string text;
        std::string caption;
    };

    CRecordingUi() { SetUiService(this); }
    ~CRecordingUi() override { SetUiService(nullptr); }
    // A copy would stay uninstalled while its end uninstalled the original.
    CRecordingUi(const CRecordingUi&) = delete;
    CRecordingUi& operator=(const CRecordingUi&) = delete;

    void ErrorBox(const std::string& text, const std::string& caption) override;
    int ConfirmBox(const std::string& text, const std::string& caption) override;
    void WarningBox(void* owner, const std::string& text, const std::string& caption) override;
    bool PumpMessages() override { ++pumps; return !quitRequested; }
    void BeginWaitCursor() override { ++waitCursorDepth; }
    void EndWaitCursor() override { --waitCursorDepth; }

    std::vector<Box> boxes;
    std::vector<int> answers;
    int pumps = 0;
    int waitCursorDepth = 0;
    bool quitRequested = false;
};

} // namespace quillon
