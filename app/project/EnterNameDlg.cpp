/*
 * A modal dialog that asks for a name and accepts only one that is not blank and that
 * CProject::IsValidName allows. The OK button is enabled or disabled as the text changes, and its
 * click checks the text again before storing it in m_strName. DoModal first puts the caption,
 * prompt and starting name into the controls, then reduces every result other than OK to Cancel.
 */
#include "app/project/EnterNameDlg.h"

#include "app/project/Project.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CEnterNameDlg::CEnterNameDlg(QWidget* parent)
    : QDialog(parent), m_strPrompt(tr("Enter new name here:"))
{
    setObjectName("CEnterNameDlg");
    setWindowTitle(tr("Enter Name"));
    setModal(true);
    quillon::CDialogTemplate units(this, quillon::DialogTemplateFont());
    // Sizes and positions are given in dialog units of the template font, which units turns into
    // pixels.
    setFixedSize(units.Size(186, 62));
    m_pPrompt = units.Place(new QLabel(this), 1067, 7, 7, 172, 10);
    m_pEdit = units.Place(new QLineEdit(this), 1001, 7, 20, 172, 14);
    m_pOk = units.Place(new QPushButton(tr("OK"), this), quillon::kIdOk, 75, 41, 50, 14);
    auto* cancel = units.Place(new QPushButton(tr("Cancel"), this), quillon::kIdCancel, 129, 41, 50, 14);
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, [this] {
        // The text is checked again at click time; an unusable name leaves the dialog open and
        // m_strName unchanged.
        if (IsUsableName(m_pEdit->text())) {
            m_strName = m_pEdit->text();
            done(quillon::kIdOk);
        }
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(quillon::kIdCancel); });
    connect(m_pEdit, &QLineEdit::textChanged, this, &CEnterNameDlg::OnNameChanged);
}

bool CEnterNameDlg::IsUsableName(const QString& name)
{
    return !name.trimmed().isEmpty() && CProject::IsValidName(name.toStdString());
}

void CEnterNameDlg::InitDialog()
{
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    m_pPrompt->setText(m_strPrompt);
    m_pEdit->setText(m_strName);
    m_pEdit->selectAll();
    m_pEdit->setFocus();
    // OK's enabled state matches the starting name from the first show.
    OnNameChanged(m_strName);
}

void CEnterNameDlg::OnNameChanged(const QString& text)
{
    m_pOk->setEnabled(IsUsableName(text));
}

int CEnterNameDlg::DoModal()
{
    InitDialog();
    const int result = exec();
    // Escape and the close button end a QDialog with 0.
    return result == quillon::kIdOk ? quillon::kIdOk : quillon::kIdCancel;
}
