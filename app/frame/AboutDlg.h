#pragma once
// "About Parvelle": the program's icon, name and notice, its version, and links to the web site,
// the help desk's mail address and the help page.

#include <QDialog>

#include <string>

class CHyperLink;
class QLabel;

// Korvath has an About box of the same name; the namespace keeps the two apart where one binary
// holds both (the screenshots).
namespace parvelle {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 100;

    // programFile: the program whose version is shown.
    explicit CAboutDlg(QWidget* parent = nullptr, const std::string& programFile = "Parvelle.exe");

    int DoModal() { return exec(); }
    // "Version a.b.c    (bd)", or without c when it is 0.
    static std::string FormatVersion(int a, int b, int c, int d);

    const std::string& GetVersionText() const { return m_strVersion; }
    CHyperLink* GetSiteLink() const { return m_pSite; }
    CHyperLink* GetMailLink() const { return m_pMail; }
    CHyperLink* GetHelpLink() const { return m_pHelp; }

private:
    std::string m_strVersion;
    CHyperLink* m_pSite;
    CHyperLink* m_pMail;
    CHyperLink* m_pHelp;
};

} // namespace parvelle
