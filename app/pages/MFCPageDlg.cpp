/*
 * Base page behaviour: Create makes the window once by reparenting the page and calling
 * OnInitDialog, and the two activation hooks only set the active flag.
 */
#include "app/pages/MFCPageDlg.h"

CMFCPageDlg::CMFCPageDlg(int templateId, QWidget* parent, const QString& title)
    : QWidget(parent), m_nTemplateId(templateId), m_strTitle(title)
{
    setObjectName(QString::number(templateId));
    // Nothing shows before the page set shows it.
    if (parent)
        hide();
}

CMFCPageDlg::~CMFCPageDlg() = default;

bool CMFCPageDlg::Create(QWidget* parent)
{
    // Repeated calls succeed without building the controls again.
    if (m_bCreated)
        return true;
    if (parent && parentWidget() != parent)
        setParent(parent);
    // A failed OnInitDialog leaves the page uncreated, so a later Create tries again.
    if (!OnInitDialog())
        return false;
    m_bCreated = true;
    return true;
}

bool CMFCPageDlg::OnInitDialog()
{
    return true;
}

void CMFCPageDlg::OnActivatePage(int*)
{
    m_bActive = 1;
}

void CMFCPageDlg::OnDeactivatePage(int)
{
    m_bActive = 0;
}

void CMFCPageDlg::OnChange(QObject*, int, CObj*)
{
}
