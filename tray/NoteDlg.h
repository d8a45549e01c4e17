#pragma once
// Korvath's note window "Properties": a resizable tool window owned by the main dialog, showing a
// schedule's or a launch order's details in a read-only monospaced text.

#include <QDialog>
#include <QIcon>
#include <QString>

#include <string>

class QPlainTextEdit;

class CNoteDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_NOTE = 1011;
    // The edit's distance from every side of the client area.
    static constexpr int kMargin = 2;

    explicit CNoteDlg(QWidget* parent = nullptr);
    ~CNoteDlg() override;

    // Builds the window owned by the parent, gives the edit its font, centres the window over the
    // owner and lays it out. The window stays hidden.
    bool Create(QWidget* parent);
    void HideIfVisible();
    // The text goes into the edit; a hidden window is shown.
    void SetText(const std::string& text);

    const std::string& GetText() const { return m_strNote; }
    QPlainTextEdit* GetEdit() const { return m_pEdit; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    QPlainTextEdit* m_pEdit = nullptr;
    std::string m_strNote;
    QIcon m_icon;
};
