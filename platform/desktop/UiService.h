#pragma once
// What engine and model code may ask of the user's desktop: message boxes, a message pump for long
// work, a wait cursor. A program installs its own implementation at start-up (the GUI's is Qt);
// without one, a console default answers, and tests install a recorder of their own.

#include <string>

namespace quillon {

// Button results, numbered as the dialogs of the programs expect them.
enum BoxResult { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// The button sets and icons of a general box, numbered as the programs' message box styles.
enum BoxButtons { kBoxOk = 0, kBoxOkCancel = 1, kBoxYesNoCancel = 3, kBoxYesNo = 4 };
enum BoxIcon { kIconNone = 0, kIconError = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30,
               kIconInformation = 0x40 };

// What a box answers when no one can be asked: Cancel where it is offered, else No, else OK.
int UnattendedAnswer(BoxButtons buttons);

class IUiService {
public:
    virtual ~IUiService() = default;
    // Modal box with an error icon and an OK button.
    virtual void ErrorBox(const std::string& text, const std::string& caption) = 0;
    // Modal box with a question icon and Yes, No and Cancel; returns the button chosen.
    virtual int ConfirmBox(const std::string& text, const std::string& caption) = 0;
    // Box owned by the given window (may be null), OK button, no icon.
    virtual void WarningBox(void* owner, const std::string& text, const std::string& caption) = 0;
    // Box owned by the given window (may be null), OK button, no icon.
    virtual void InfoBox(void* owner, const std::string& text, const std::string& caption) = 0;
    // Box owned by the given window (may be null), error icon, OK button.
    virtual void ErrorBox(void* owner, const std::string& text, const std::string& caption) = 0;
    // Any other box: the buttons and the icon as given; returns the button chosen.
    virtual int MessageBox(void* owner, const std::string& text, const std::string& caption,
        BoxButtons buttons, BoxIcon icon) = 0;
    // A box's owner is a window of the program (a QWidget in the GUI); without one, a GUI owns the
    // box by its main window. Folder and file pickers of the programs come through here as well.

    // Handles waiting window events; FALSE when the program was asked to quit.
    virtual bool PumpMessages() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// The installed service (the console default when none is installed).
IUiService& Ui();

// The wait cursor for the length of a scope, also when it is left by an exception.
class CWaitCursor {
public:
    CWaitCursor() { Ui().BeginWaitCursor(); }
    ~CWaitCursor() { Ui().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
// Installs a service; null restores the default. The caller keeps ownership.
void SetUiService(IUiService* service);

// Writes each box to standard error and answers Cancel to questions: nothing unattended ever
// says Yes on the user's behalf.
class CConsoleUi : public IUiService {
public:
    void ErrorBox(const std::string& text, const std::string& caption) override;
    int ConfirmBox(const std::string& text, const std::string& caption) override;
    void WarningBox(void* owner, const std::string& text, const std::string& caption) override;
    void InfoBox(void* owner, const std::string& text, const std::string& caption) override;
    void ErrorBox(void* owner, const std::string& text, const std::string& caption) override;
    int MessageBox(void* owner, const std::string& text, const std::string& caption,
        BoxButtons buttons, BoxIcon icon) override;
    bool PumpMessages() override { return true; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};

} // namespace quillon
