/*
 * A tool window with an FTP folder tree, a label above it with the chosen folder's remote path and
 * an OK and Cancel strip below, all laid out by hand on each resize. It hears the tree's folder
 * choice on the bus, stores that path and refreshes the label.
 */
#include "app/ftp/FtpBrowseDlg.h"

#include "app/ftp/FtpTreeDlg.h"
#include "engine/ftp/FtpNode.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgIds.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/ShownNames.h"

namespace {

constexpr int kMargin = 4;
constexpr int kLabelHeight = 22;
constexpr int kStripHeight = 26;
constexpr int kButtonWidth = 52;
constexpr int kButtonHeight = 22;
constexpr int kCentreGap = 3;
constexpr int kAnimationSize = 20;

} // namespace

CFtpBrowseDlg::CFtpBrowseDlg(QWidget* owner)
    : QDialog(owner, Qt::Tool), m_pAnimation(new QLabel(this)), m_pFolderLabel(new QLabel(this)),
      m_pOk(new QPushButton("OK", this)), m_pCancel(new QPushButton("Cancel", this)),
      m_pTreeDlg(new CFtpTreeDlg(this))
{
    setObjectName("CFtpBrowseDlg");
    setWindowTitle("Browse for Ftp folder");
    setModal(false);
    quillon::CDialogTemplate form(this, quillon::DialogTemplateFont());
    // Sized as 160 by 166 units of the dialog template's font through the form.
    resize(form.Size(160, 166));
    // The animation stays idle: the tree's own wait notice tells of a load.
    quillon::SetControlId(m_pAnimation, kAnimationId);
    quillon::SetControlId(m_pFolderLabel, kFolderLabelId);
    m_pFolderLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pFolderLabel->setTextFormat(Qt::PlainText);
    m_pFolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    quillon::SetControlId(m_pOk, quillon::kIdOk);
    quillon::SetControlId(m_pCancel, quillon::kIdCancel);
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_pTreeDlg->show();
    UpdateData(false);
    Layout();
    Register("CFtpBrowseDlg");
}

CFtpBrowseDlg::~CFtpBrowseDlg()
{
    Unregister();
}

void CFtpBrowseDlg::UpdateData(bool save)
{
    // Only the showing direction does anything: the label is read-only, so a save reads nothing
    // back.
    if (!save)
        m_pFolderLabel->setText(quillon::ShownName(m_strFolder));
}

void CFtpBrowseDlg::Layout()
{
    const QRect area = rect();
    const int width = area.width();
    const int height = area.height();
    m_pFolderLabel->setGeometry(kMargin, kMargin, width - 2 * kMargin, kLabelHeight);
    const int treeTop = kMargin + kLabelHeight;
    // The tree runs from under the label to the top of the button strip; a 300 high window gives
    // it y 26 and height 248.
    m_pTreeDlg->setGeometry(kMargin, treeTop, width - 2 * kMargin, height - kStripHeight - treeTop);
    // The 22-pixel buttons sit centred in the 26-pixel strip, (26-22)/2 = 2 pixels below its top.
    const int y = height - kStripHeight + (kStripHeight - kButtonHeight) / 2;
    const int centre = width / 2;
    // OK ends 3 pixels left of the centre and Cancel starts 3 right of it: in a 320 wide window OK
    // is at x 105 and Cancel at 163.
    m_pOk->setGeometry(centre - kCentreGap - kButtonWidth, y, kButtonWidth, kButtonHeight);
    m_pCancel->setGeometry(centre + kCentreGap, y, kButtonWidth, kButtonHeight);
    m_pAnimation->setGeometry(kMargin, height - kStripHeight + (kStripHeight - kAnimationSize) / 2,
        kAnimationSize, kAnimationSize);
}

void CFtpBrowseDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

void CFtpBrowseDlg::OnGuiMsg(CMsg* msg)
{
    if (msg->GetId() != MSG_FTP_NODE_CHOSEN)
        return;
    // A message whose first argument is not a CFtpNode clears the folder rather than keeping the
    // old one.
    const auto* node = dynamic_cast<const CFtpNode*>(msg->GetA().GetObject());
    m_strFolder = node ? node->GetRemotePath() : std::string();
    UpdateData(false);
}
