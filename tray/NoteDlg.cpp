#include "tray/NoteDlg.h"

#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>

namespace {

constexpr int kWidthUnits = 366;
constexpr int kHeightUnits = 106;

} // namespace

CNoteDlg::CNoteDlg(QWidget* parent) : QDialog(parent), m_icon(":/icons/141.png")
{
    setObjectName("CNoteDlg");
}

CNoteDlg::~CNoteDlg() = default;

bool CNoteDlg::Create(QWidget* parent)
{
    if (m_pEdit)
        return true;
    setParent(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle("Properties");
    setSizeGripEnabled(true);
    const quillon::CDialogTemplate units(this, quillon::DialogTemplateFont());
    resize(units.Size(kWidthUnits, kHeightUnits));

    m_pEdit = new QPlainTextEdit(this);
    quillon::SetControlId(m_pEdit, IDC_NOTE);
    m_pEdit->setReadOnly(true);
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pEdit->setFont(quillon::FaceFont("Courier", 8));

    if (parent) {
        const QRect owner = parent->frameGeometry();
        move(owner.center() - rect().center());
    }
    Layout();
    return true;
}

void CNoteDlg::HideIfVisible()
{
    if (m_pEdit && isVisible())
        hide();
}

void CNoteDlg::SetText(const std::string& text)
{
    m_strNote = text;
    if (!m_pEdit)
        return;
    m_pEdit->setPlainText(QString::fromStdString(m_strNote));
    if (isHidden()) {
        showNormal();
        update();
    }
}

void CNoteDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

void CNoteDlg::Layout()
{
    if (!m_pEdit)
        return;
    setWindowIcon(m_icon);
    m_pEdit->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
}
