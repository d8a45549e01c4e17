#pragma once
// Korvath's About box "About Parvelle Schedule", with the product version of the program.

#include <QDialog>

#include <string>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_VERSION = 1016;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // "Version %d.%d.%d (b%d)" of the program's product version.
    const std::string& GetVersionText() const { return m_strVersion; }

private:
    std::string m_strVersion;
    QLabel* m_pVersion = nullptr;
};
