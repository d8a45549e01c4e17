/*
 * Implements the name page base: the edit is exchanged directly with the item through the
 * subclass's GetNameText and SetNameText, so saving the page writes the name into the item at
 * once.
 */
#include "app/wizard/PageName.h"

#include "app/wizard/WizardControls.h"
#include "model/core/TextUtils.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"

#include <QLabel>
#include <QLineEdit>

CPageName::CPageName(const quillon::PageTemplate& pageTemplate, const char* prompt,
    CZemItem* item, CZemNode* node)
    : CPageWizard(pageTemplate), m_pItem(item), m_pNode(node)
{
    quillon::CDialogTemplate& t = Template();
    t.Place(new QLabel(prompt, this), quillon::kNoControlId, 7, 10, 230, 8);
    m_pEdit = t.Place(new QLineEdit(this), IDC_NAME, 7, 22, 230, 12);
}

void CPageName::DefaultName(const char* name)
{
    // Only an empty name is replaced; a name already in the item, even one of blanks, is kept.
    if (GetNameText().empty())
        SetNameText(name);
}

bool CPageName::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        SetNameText(m_pEdit->text().toStdString());
    else
        m_pEdit->setText(QString::fromStdString(GetNameText()));
    return true;
}

bool CPageName::CheckName()
{
    UpdateData(true);
    if (!TrimCopy(GetNameText()).empty())
        return true;
    return RefuseEntry(this, m_pEdit, "The Name field must be entered", "Entry is Missing");
}
