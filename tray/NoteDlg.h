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
    // The text goes into the edit; a hidden window is shown, sized to its text (see FitToText) and
    // centred over its owner, which has its place by then.
    void SetText(const std::string& text);
    // The size that shows the whole text without scrolling, never smaller than the window was made
    // and never larger than most of the screen the owner is on: a longer or wider text scrolls.
    QSize FitToText() const;

    const std::string& GetText() const { return m_strNote; }
    QPlainTextEdit* GetEdit() const { return m_pEdit; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    // Over the owner's middle (the screen's while the owner is hidden), inside the screen.
    void PlaceOverOwner();

    QPlainTextEdit* m_pEdit = nullptr;
    std::string m_strNote;
    QIcon m_icon;
    QSize m_made;
};
