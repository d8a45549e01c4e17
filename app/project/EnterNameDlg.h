#pragma once
// "Enter Name": asks for a new solution name. OK is enabled only while the name is a usable one:
// something other than blanks, and no "/" (a name is one file name).

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class CEnterNameDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEnterNameDlg(QWidget* parent = nullptr);

    // The text the edit starts with and, after OK, the text entered (not trimmed).
    QString GetName() const { return m_strName; }
    void SetName(const QString& name) { m_strName = name; }
    // The prompt above the edit, "Enter new name here:" unless set.
    void SetPrompt(const QString& prompt) { m_strPrompt = prompt; }
    // A caption that replaces the title "Enter Name" when it is not empty.
    void SetCaption(const QString& caption) { m_strCaption = caption; }

    // Shows the texts and runs the dialog; kIdOk or kIdCancel.
    int DoModal();
    // The texts go to the controls, and OK follows the name; DoModal does this before it shows.
    void InitDialog();
    static bool IsUsableName(const QString& name);

private:
    void OnNameChanged(const QString& text);

    QString m_strName;
    QString m_strPrompt;
    QString m_strCaption;
    QLabel* m_pPrompt;
    QLineEdit* m_pEdit;
    QPushButton* m_pOk;
};
