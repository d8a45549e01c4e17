/*
 * A fixed-size connection dialog holding the FTP property form and a row of buttons, with two
 * checkable toggles that open side panels: templates on the left and browsing on the right. Each
 * panel is made on first use and deleted here. A toggle click goes through UpdateData(true) into
 * the show functions and back through UpdateData(false). An event filter keeps the toggles in step
 * however a panel hides. Test makes a one-off connection, and closing logs the browse tree off.
 */
#include "app/ftp/FtpConnectionDlg.h"

#include "app/ftp/FtpBrowseDlg.h"
#include "app/ftp/FtpPropDlg.h"
#include "app/ftp/FtpTreeDlg.h"
#include "app/ftp/FtpUiHelpers.h"
#include "app/ftp/TreeTemplDlg.h"
#include "engine/ftp/FtpClient.h"
#include "model/app/SystemUtils.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgIds.h"
#include "platform/desktop/UiService.h"
#include "platform/text/StrUtil.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"

#include <QEvent>

#include <utility>

CFtpConnectionDlg::CFtpConnectionDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CFtpConnectionDlg");
    setWindowTitle("Connection Props");
    m_filter.SetDefaults();
    quillon::CDialogTemplate form(this, quillon::DialogTemplateFont());
    setFixedSize(form.Size(191, 166));

    m_pTemplateToggle = form.Place(new QPushButton("<<", this), kTemplateToggleId, 5, 146, 18, 14);
    auto* ok = form.Place(new QPushButton("Ok", this), quillon::kIdOk, 36, 146, 36, 14);
    auto* test = form.Place(new QPushButton("&Test", this), kTestId, 77, 146, 36, 14);
    auto* cancel = form.Place(new QPushButton("Cancel", this), quillon::kIdCancel, 118, 146, 36, 14);
    m_pBrowseToggle = form.Place(new QPushButton(">>", this), kBrowseToggleId, 168, 146, 18, 14);
    for (QPushButton* toggle : {m_pTemplateToggle, m_pBrowseToggle}) {
        toggle->setCheckable(true);
        toggle->setAutoDefault(false);
        connect(toggle, &QPushButton::clicked, this, [this] { OnToggle(); });
    }
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // Neither the toggles nor OK and Cancel take Enter; Test is the default, so Enter runs a
    // connection test.
    test->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(test, &QPushButton::clicked, this, [this] { OnTest(); });

    m_pPropDlg = new CFtpPropDlg(this);
    // The form fills the dialog less 5 pixels on the left, top and right, leaving 45 pixels below
    // it for the buttons.
    m_pPropDlg->setGeometry(5, 5, width() - 10, height() - 50);
    m_pPropDlg->show();
    UpdateData(false);
    Register("CFtpConnectionDlg");
}

CFtpConnectionDlg::~CFtpConnectionDlg()
{
    Unregister();
    // The template panel writes its file as it goes; it goes before the form it talks to.
    for (QDialog* panel : {static_cast<QDialog*>(m_pTemplatePanel), static_cast<QDialog*>(m_pBrowsePanel)})
        if (panel)
            panel->removeEventFilter(this);
    delete std::exchange(m_pTemplatePanel, nullptr);
    delete std::exchange(m_pBrowsePanel, nullptr);
}

void CFtpConnectionDlg::UpdateData(bool save)
{
    if (save) {
        m_bTemplateShown = m_pTemplateToggle->isChecked();
        m_bBrowseShown = m_pBrowseToggle->isChecked();
        return;
    }
    // Showing reads back each panel's real visibility rather than the toggles, so a panel closed
    // by its own buttons unchecks its toggle.
    m_bTemplateShown = m_pTemplatePanel && m_pTemplatePanel->isVisible();
    m_pTemplateToggle->setText(m_bTemplateShown ? ">>" : "<<");
    m_bBrowseShown = m_pBrowsePanel && m_pBrowsePanel->isVisible();
    m_pBrowseToggle->setText(m_bBrowseShown ? "<<" : ">>");
    m_pTemplateToggle->setChecked(m_bTemplateShown);
    m_pBrowseToggle->setChecked(m_bBrowseShown);
}

void CFtpConnectionDlg::OnToggle()
{
    // The checked toggles become the wanted states, both panels are brought to them, then the
    // toggles are refreshed from what actually shows.
    UpdateData(true);
    ShowTemplatePanel(m_bTemplateShown);
    ShowBrowsePanel(m_bBrowseShown);
    UpdateData(false);
}

void CFtpConnectionDlg::PlacePanel(QDialog* panel, bool onTheLeft)
{
    // Placed once it is shown, when its frame is known: the window system may add one.
    panel->resize(panel->width(), height());
    const QRect frame = frameGeometry();
    const int frameWidth = panel->frameGeometry().width();
    // With the dialog's frame from x 400 to 799 and a 250 wide panel frame, the left panel goes to
    // x 150 and the right one to x 800.
    const int left = onTheLeft ? frame.left() - frameWidth : frame.right() + 1;
    panel->move(left, frame.top());
}

void CFtpConnectionDlg::ShowTemplatePanel(bool show)
{
    if (!m_pTemplatePanel) {
        // Hiding a template panel that was never made does nothing, so no window is created for an
        // unchecked toggle.
        if (!show)
            return;
        m_pTemplatePanel = new CTreeTemplDlg(this);
        m_pTemplatePanel->installEventFilter(this);
        m_pTemplatePanel->show();
        PlacePanel(m_pTemplatePanel, true);
    }
    m_pTemplatePanel->setVisible(show);
}

void CFtpConnectionDlg::ShowBrowsePanel(bool show)
{
    if (!show) {
        if (m_pBrowsePanel)
            m_pBrowsePanel->hide();
        return;
    }
    if (!m_pBrowsePanel) {
        m_pBrowsePanel = new CFtpBrowseDlg(this);
        m_pBrowsePanel->installEventFilter(this);
        m_pBrowsePanel->show();
        PlacePanel(m_pBrowsePanel, false);
    }
    m_pBrowsePanel->show();
    // Each show reloads the tree from the site root with the form's current login, so edits made
    // in the form reach the browser.
    CFtpLoginInfo site(m_pPropDlg->GetLoginInfo());
    site.SetRemotePath(CFtpPath("/"));
    m_pBrowsePanel->GetTreeDlg()->LoadSite(site, &m_filter);
}

void CFtpConnectionDlg::showEvent(QShowEvent* event)
{
    // The form's UpdateData(false) runs only on the first show, not again when the dialog is
    // reopened.
    if (!m_bShownOnce) {
        m_bShownOnce = true;
        m_pPropDlg->UpdateData(false);
    }
    QDialog::showEvent(event);
}

bool CFtpConnectionDlg::eventFilter(QObject* watched, QEvent* event)
{
    // However a panel closes (its own buttons, its close box, Esc), the toggle shows it closed.
    if ((watched == m_pTemplatePanel || watched == m_pBrowsePanel) && event->type() == QEvent::Hide)
        UpdateData(false);
    return QDialog::eventFilter(watched, event);
}

void CFtpConnectionDlg::done(int result)
{
    // Whatever the result, the browse tree logs off before the dialog closes, while the panel
    // itself stays.
    if (m_pBrowsePanel)
        m_pBrowsePanel->GetTreeDlg()->Logoff();
    QDialog::done(result);
}

void CFtpConnectionDlg::OnGuiMsg(CMsg* msg)
{
    if (msg->GetId() == MSG_FTP_SITE_LOADED)
        ShowBrowsePanel(m_bBrowseShown);
}

void CFtpConnectionDlg::OnTest()
{
    UpdateData(true);
    quillon::CWaitCursor wait;
    // A client used only for this test and dropped on return; the browse panel's connection is not
    // touched.
    CFtpClient client;
    // One login, the first: its title names no later attempt.
    CFtpLoginInfo site(m_pPropDlg->GetLoginInfo());
    site.SetAttempt(1);
    if (!site.Connect(client)) {
        // The server's own words may carry its names and their control characters.
        ErrorBox(quillon::BoxOwner(this),
            "FAIL Test Ftp Connection:\n" + quillon::EscapeControls(client.GetErrorText()), "FAIL");
    } else if (client.ChangeDirectory(site.GetRemotePath().GetFtpDir())) {
        InfoBox(quillon::BoxOwner(this), "Connection to Ftp server has been tested successfully", "Success");
    } else {
        ErrorBox(quillon::BoxOwner(this),
            "Ftp test FAIL:\nOK: Connection\nFAIL: Set cur dir:\n" +
                quillon::EscapeControls(client.GetErrorText()),
            "Ftp Test");
    }
    UpdateData(false);
}
