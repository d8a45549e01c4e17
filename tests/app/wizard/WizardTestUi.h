#pragma once
// The user interface of the wizard tests: the recorder of boxes, which also notes the control
// that had the focus when a box opened, and the pickers, recorded and answered from a script.

#include "app/wizard/PickerService.h"
#include "support/RecordingUi.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

class CWizardTestUi : public CRecordingUi, public IPickerService {
public:
    struct Picker {
        std::string kind; // "folder" or "file"
        std::string title;
        std::string startFolder;
        bool newFolderButton = false;
    };

    CWizardTestUi() { SetPickerService(this); }
    ~CWizardTestUi() override { SetPickerService(nullptr); }

    void WarningBox(void* owner, const std::string& text, const std::string& caption) override
    {
        NoteFocus(owner);
        CRecordingUi::WarningBox(owner, text, caption);
    }
    void InfoBox(void* owner, const std::string& text, const std::string& caption) override
    {
        NoteFocus(owner);
        CRecordingUi::InfoBox(owner, text, caption);
    }
    void ErrorBox(void* owner, const std::string& text, const std::string& caption) override
    {
        NoteFocus(owner);
        CRecordingUi::ErrorBox(owner, text, caption);
    }
    using CRecordingUi::ErrorBox;

    bool PickFolder(QWidget*, const std::string& title, const std::string& startFolder,
        bool newFolderButton, std::string& chosen) override
    {
        pickers.push_back({"folder", title, startFolder, newFolderButton});
        return Answer(chosen);
    }
    bool PickOpenFile(QWidget*, const std::string& startFolder, std::string& chosen) override
    {
        pickers.push_back({"file", "", startFolder, false});
        return Answer(chosen);
    }

    // The last box's text and caption, and the objectName of the control that had the focus.
    std::string LastText() const { return boxes.empty() ? "" : boxes.back().text; }
    std::string LastCaption() const { return boxes.empty() ? "" : boxes.back().caption; }
    std::string LastFocus() const { return focus.empty() ? "" : focus.back(); }

    // Answers of the pickers in order: a path chooses it, nullopt cancels (so does an empty queue).
    std::deque<std::optional<std::string>> pickerAnswers;
    std::vector<Picker> pickers;
    std::vector<std::string> focus;

private:
    void NoteFocus(void* owner)
    {
        auto* widget = static_cast<QWidget*>(owner);
        QWidget* focused = widget ? widget->window()->focusWidget() : QApplication::focusWidget();
        focus.push_back(focused ? focused->objectName().toStdString() : "");
    }
    bool Answer(std::string& chosen)
    {
        if (pickerAnswers.empty())
            return false;
        const std::optional<std::string> answer = pickerAnswers.front();
        pickerAnswers.pop_front();
        if (!answer)
            return false;
        chosen = *answer;
        return true;
    }
};

// The outcome of a page check: a pass shows no box; a refusal shows the one "Wrong Entry" box with
// the text, and the focus (when given, not empty) on that control.
inline void CheckWrongEntry(const CWizardTestUi& ui, int valid, const char* text, const char* focus)
{
    if (!text) {
        QVERIFY(valid);
        QVERIFY(ui.boxes.empty());
        return;
    }
    QVERIFY(!valid);
    QCOMPARE(ui.boxes.size(), size_t(1));
    QCOMPARE(ui.LastText(), std::string(text));
    QCOMPARE(ui.LastCaption(), std::string("Wrong Entry"));
    if (focus && *focus)
        QCOMPARE(ui.LastFocus(), std::string(focus));
}

} // namespace quillon::test
