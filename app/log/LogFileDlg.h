#pragma once
// "Log": lists the "*.log" files of the Database folder and shows the chosen one as text, or hands
// it to the desktop's viewer with "Show".

#include <QDialog>
#include <QString>

#include <string>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CLogFileDlg : public QDialog {
    Q_OBJECT
public:
    enum : int { kIdList = 1012, kIdContent = 1042, kIdShow = 1047 };

    explicit CLogFileDlg(QWidget* parent = nullptr);

    // Lists the log files and shows nothing chosen.
    void InitDialog();
    int DoModal();

    // The text of a log file as shown: up to its first zero byte, bytes that are not UTF-8 shown
    // as replacement characters. A file that is gone gives an empty text and no message; any other
    // read failure shows the error box.
    static QString ReadLogText(const std::string& path);

    const std::string& GetChosenPath() const { return m_strChosenPath; }
    QString GetContent() const { return m_strContent; }
    void OnSelectionChanged();
    void OnShow();

private:
    void FillList();
    void UpdateControls();
    // Parvelle keeps its own log open and buffers lines; the chosen file, when it is that log,
    // gets what is pending before it is read or handed on.
    void FlushWhenCurrentLog() const;

    std::string m_strChosenPath;
    QString m_strContent;
    QListWidget* m_pList;
    QPlainTextEdit* m_pContent;
    QPushButton* m_pShow;
};
