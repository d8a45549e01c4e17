/*
 * Builds a fixed-size About dialog by placing each control through the dialog template's units:
 * the icon, the bold name, the version read from the program file, a notice, three link rows and
 * an OK button. The site and mail targets come from the help host setting, and the support target
 * from the settings' help URL. The formatted version is kept for GetVersionText.
 */
#include "app/frame/AboutDlg.h"

#include "app/controls/HyperLink.h"
#include "model/app/AppSettings.h"
#include "model/app/FileVersionInfo.h"
#include "platform/text/StrUtil.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

std::string HelpHost()
{
    // An empty setting falls back to kDefaultHelpHost.
    const std::string host = CAppSettings::ReadSetting(CAppSettings::kHelpHostValue);
    return host.empty() ? CAppSettings::kDefaultHelpHost : host;
}

} // namespace

namespace parvelle {

std::string CAboutDlg::FormatVersion(int a, int b, int c, int d)
{
    // For example, 2,1,0,37 gives "Version 2.1    (b37)" and 2,1,3,37 gives "Version 2.1.3
    // (b37)".
    if (c == 0)
        return quillon::StrFormat("Version %d.%d    (b%d)", a, b, d);
    return quillon::StrFormat("Version %d.%d.%d    (b%d)", a, b, c, d);
}

CAboutDlg::CAboutDlg(QWidget* parent, const std::string& programFile) : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle("About Parvelle");
    quillon::CDialogTemplate layout(this, quillon::DialogTemplateFont());
    setFixedSize(layout.Size(235, 92));

    auto* icon = layout.Place(new QLabel(this), quillon::kNoControlId, 11, 14, 21, 20);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    auto* name = layout.Place(new QLabel("Parvelle", this), quillon::kNoControlId, 40, 10, 130, 10);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);

    int a = 0, b = 0, c = 0, d = 0;
    CFileVersionInfo(programFile).GetProductVersion(a, b, c, d);
    m_strVersion = FormatVersion(a, b, c, d);
    layout.Place(new QLabel(QString::fromStdString(m_strVersion), this), 1077, 40, 21, 130, 9);
    layout.Place(new QLabel("Copyright (C) Quillon. Backs up and transfers your files.", this),
        quillon::kNoControlId, 40, 31, 190, 9);

    // Each row puts a 36-wide label at x 40 and the link at x 78 on the same y, and returns the
    // placed link.
    auto link = [&](const char* label, int id, int y) {
        layout.Place(new QLabel(label, this), quillon::kNoControlId, 40, y, 36, 9);
        return layout.Place(new CHyperLink(this), id, 78, y, 150, 9);
    };
    m_pSite = link("Website:", 1078, 46);
    m_pMail = link("E-Mail:", 1018, 57);
    m_pHelp = link("Support:", 1079, 68);
    // The targets come before the links are bound, so an empty text shows its target.
    m_pSite->SetLinkTarget("https://" + HelpHost() + "/");
    std::string domain = HelpHost();
    if (domain.rfind("www.", 0) == 0)
        domain.erase(0, 4);
    m_pMail->SetLinkTarget("mailto:helpdesk@" + domain);
    m_pHelp->SetLinkTarget(CAppSettings::GetHelpUrl());
    for (CHyperLink* each : {m_pSite, m_pMail, m_pHelp})
        each->PreSubclassWindow();

    auto* ok = layout.Place(new QPushButton("OK", this), quillon::kIdOk, 178, 7, 50, 14);
    // Being the default button, OK accepts the dialog on Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace parvelle
