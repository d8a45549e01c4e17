#pragma once
// A user interface for tests: installs itself while it lives, remembers every box and answers
// questions from a queue.

#include "platform/desktop/UiService.h"

#include <string>
#include <vector>

namespace quillon {

// For tests: remembers every box and answers questions from a queue (when it is empty, as no one
// would: Cancel where offered, else No). A box with OK alone answers OK and leaves the queue alone.
class CRecordingUi : public IUiService {
public:
    struct Box {
        std::string kind; // "error", "confirm", "warning", "info" or "box"
        std::string text;
        std::string caption;
        void* owner = nullptr;
        BoxButtons buttons = kBoxOk;
        BoxIcon icon = kIconNone;
    };

    CRecordingUi() { SetUiService(this); }
    ~CRecordingUi() override { SetUiService(nullptr); }
    // A copy would stay uninstalled while its end uninstalled the original.
    CRecordingUi(const CRecordingUi&) = delete;
    CRecordingUi& operator=(const CRecordingUi&) = delete;

    void ErrorBox(const std::string& text, const std::string& caption) override;
    int ConfirmBox(const std::string& text, const std::string& caption) override;
    void WarningBox(void* owner, const std::string& text, const std::string& caption) override;
    void InfoBox(void* owner, const std::string& text, const std::string& caption) override;
    void ErrorBox(void* owner, const std::string& text, const std::string& caption) override;
    int MessageBox(void* owner, const std::string& text, const std::string& caption,
        BoxButtons buttons, BoxIcon icon) override;
    bool PumpMessages() override { ++pumps; return !quitRequested; }
    void BeginWaitCursor() override
    {
        ++waitCursorDepth;
        ++waitCursorsBegun;
    }
    void EndWaitCursor() override { --waitCursorDepth; }

    std::vector<Box> boxes;
    std::vector<int> answers;
    int pumps = 0;
    int waitCursorDepth = 0;
    int waitCursorsBegun = 0;
    bool quitRequested = false;

private:
    int Record(Box box);
};

} // namespace quillon
