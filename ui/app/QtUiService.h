#pragma once
// The user-interface service of the GUI programs: message boxes as QMessageBox with the programs'
// captions, buttons and icons, the message pump and the wait cursor.
//
// Boxes show on the window thread only. A box asked on another thread (Korvath's engine runs on
// its executer thread) is written to the log and answered as no one would answer it (OK, Cancel
// for questions); it never waits for the window thread, which may itself be waiting for that
// thread. A wait cursor asked on another thread is handed to the window thread; the message pump
// there does nothing.

#include "platform/desktop/UiService.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

namespace quillon {

class CQtUiService : public QObject, public IUiService {
    Q_OBJECT
public:
    // Made on the window thread after the application object.
    explicit CQtUiService(QObject* parent = nullptr);
    // Uninstalls itself when it is the installed service.
    ~CQtUiService() override;

    // The window that owns boxes asked without an owner, while it is shown.
    void SetMainWindow(QWidget* window);
    QWidget* GetMainWindow() const { return m_pMainWindow; }

    void ErrorBox(const std::string& text, const std::string& caption) override;
    int ConfirmBox(const std::string& text, const std::string& caption) override;
    void WarningBox(void* owner, const std::string& text, const std::string& caption) override;
    void InfoBox(void* owner, const std::string& text, const std::string& caption) override;
    void ErrorBox(void* owner, const std::string& text, const std::string& caption) override;
    int MessageBox(void* owner, const std::string& text, const std::string& caption,
        BoxButtons buttons, BoxIcon icon) override;
    bool PumpMessages() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    // The box as it is shown, not yet run; owner may be null (the main window then owns it).
    std::unique_ptr<QMessageBox> MakeBox(QWidget* owner, const std::string& text,
        const std::string& caption, BoxButtons buttons, BoxIcon icon) const;
    // The wait cursors begun and not yet ended on the window thread.
    int GetWaitCursorDepth() const { return m_nWaitCursors; }
    bool IsQuitting() const { return m_bQuitting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnWindowThread() const;
    int ShowBox(void* owner, const std::string& text, const std::string& caption,
        BoxButtons buttons, BoxIcon icon);
    void BeginWaitCursorHere();
    void EndWaitCursorHere();

    QPointer<QWidget> m_pMainWindow;
    int m_nWaitCursors = 0;
    std::atomic<bool> m_bQuitting{false};
};

} // namespace quillon
