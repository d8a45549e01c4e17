/*
 * Builds the form of an FTP site from label-and-edit pairs placed by a dialog template, and keeps
 * the form and its CFtpLoginInfo record in step through UpdateData. A user edit goes through
 * OnFieldEdited, which first takes the whole form into the record and then broadcasts the changed
 * property with its text read back from the record. Bus messages for a chosen template, a chosen
 * remote folder, a relabelled template and an added site arrive in OnGuiMsg, which loads or writes
 * the record and refills the controls. The form listens on the bus from the end of construction
 * until destruction.
 */
#include "app/ftp/FtpPropDlg.h"

#include "app/ftp/TemplNode.h"
#include "engine/ftp/FtpNode.h"
#include "model/app/SystemUtils.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "platform/text/StrUtil.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/IntegerEdit.h"

#include <QLabel>
#include <QRegularExpressionValidator>

namespace {

QLineEdit* AddField(quillon::CDialogTemplate& form, QWidget* parent, const char* label, int id, int y, int width = 118)
{
    // The label sits 2 units lower than its 12-high edit and is the edit's buddy, so the &
    // mnemonic in its text focuses the edit; port and retries pass width 36 instead of 118.
    auto* text = form.Place(new QLabel(QString::fromUtf8(label), parent), quillon::kNoControlId, 6, y + 2, 54, 8);
    auto* edit = form.Place(new QLineEdit(parent), id, 62, y, width, 12);
    text->setBuddy(edit);
    return edit;
}

void OnlyDigits(QLineEdit* edit)
{
    // Only digits can be typed, but the field may still be left empty, so a number field does not
    // always parse.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
}

} // namespace

CFtpPropDlg::CFtpPropDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName("CFtpPropDlg");
    quillon::CDialogTemplate form(this, quillon::DialogTemplateFont());
    m_pHostName = AddField(form, this, "Host &name:", kHostNameId, 6);
    m_pHostAddress = AddField(form, this, "&Host address:", kHostAddressId, 23);
    m_pPort = AddField(form, this, "P&ort:", kPortId, 40, 36);
    m_pPassive = form.Place(new QCheckBox(" Passive &mode", this), kPassiveId, 110, 40, 70, 12);
    m_pLogin = AddField(form, this, "&Login:", kLoginId, 57);
    m_pPassword = AddField(form, this, "&Password:", kPasswordId, 74);
    m_pRemotePath = AddField(form, this, "Remote path:", kRemotePathId, 91);
    m_pRetries = AddField(form, this, "Re&tries:", kRetriesId, 108, 36);
    m_pPassword->setEchoMode(QLineEdit::Password);
    OnlyDigits(m_pPort);
    OnlyDigits(m_pRetries);

    // Only what the user types counts: a refill of the form sets the texts without a word to
    // the bus, or every template choice would echo back into the template.
    const std::pair<QLineEdit*, int> fields[] = {
        {m_pHostName, CTemplNode::kPropHostName}, {m_pHostAddress, CTemplNode::kPropHostAddress},
        {m_pLogin, CTemplNode::kPropLoginName}, {m_pPassword, CTemplNode::kPropPassword},
        {m_pPort, CTemplNode::kPropPort}, {m_pRemotePath, CTemplNode::kPropRemotePath},
        {m_pRetries, CTemplNode::kPropRetries}};
    for (const auto& [edit, property] : fields)
        connect(edit, &QLineEdit::textEdited, this, [this, property = property] { OnFieldEdited(property); });
    // clicked, unlike toggled, comes only from the user, so setChecked during a refill sends
    // nothing.
    connect(m_pPassive, &QCheckBox::clicked, this, [this] { OnFieldEdited(CTemplNode::kPropPassiveMode); });

    // The controls start out showing the record as it was constructed.
    UpdateData(false);
    Register("CFtpPropDlg");
}

CFtpPropDlg::~CFtpPropDlg()
{
    Unregister();
}

void CFtpPropDlg::UpdateData(bool save)
{
    // With save false the controls are overwritten from the record; setText emits no textEdited,
    // so this refill tells the bus nothing.
    if (!save) {
        m_pHostName->setText(QString::fromStdString(m_loginInfo.GetHostName()));
        m_pHostAddress->setText(QString::fromStdString(m_loginInfo.GetHostAddress()));
        quillon::WriteIntegerEdit(m_pPort, m_loginInfo.GetPort());
        m_pPassive->setChecked(m_loginInfo.GetPassiveMode() != 0);
        m_pLogin->setText(QString::fromStdString(m_loginInfo.GetLoginName()));
        m_pPassword->setText(QString::fromStdString(m_loginInfo.GetPassword()));
        m_pRemotePath->setText(QString::fromStdString(m_loginInfo.GetRemotePath().GetPath()));
        quillon::WriteIntegerEdit(m_pRetries, m_loginInfo.GetRetries());
        return;
    }
    m_loginInfo.SetHostName(m_pHostName->text().toStdString());
    m_loginInfo.SetHostAddress(m_pHostAddress->text().toStdString());
    m_loginInfo.SetLoginName(m_pLogin->text().toStdString());
    // The record's password is set only when the field's text differs from it, so an untouched
    // field leaves the stored password as it is.
    if (m_pPassword->text().toStdString() != m_loginInfo.GetPassword())
        m_loginInfo.SetPassword(m_pPassword->text().toStdString());
    m_loginInfo.SetPassiveMode(m_pPassive->isChecked() ? 1 : 0);
    CFtpPath remote;
    remote.SetPath(m_pRemotePath->text().toStdString());
    m_loginInfo.SetRemotePath(remote);
    // A number field the user has just emptied keeps the record's value until it holds digits
    // again, instead of a box for every key.
    int number = 0;
    if (quillon::ParseIntegerText(m_pPort->text().toStdString(), number))
        m_loginInfo.SetPort(number);
    if (quillon::ParseIntegerText(m_pRetries->text().toStdString(), number))
        m_loginInfo.SetRetries(number);
}

void CFtpPropDlg::OnFieldEdited(int property)
{
    UpdateData(true);
    std::string text;
    // The text is read from the record after the save, not from the control: with port 21 and the
    // field just emptied, parsing fails, the record keeps 21, and the message carries "21".
    // Passive mode goes out as "1" or "0".
    switch (property) {
    case CTemplNode::kPropHostName: text = m_loginInfo.GetHostName(); break;
    case CTemplNode::kPropHostAddress: text = m_loginInfo.GetHostAddress(); break;
    case CTemplNode::kPropLoginName: text = m_loginInfo.GetLoginName(); break;
    case CTemplNode::kPropPassword: text = m_loginInfo.GetPassword(); break;
    case CTemplNode::kPropPort: text = std::to_string(m_loginInfo.GetPort()); break;
    case CTemplNode::kPropPassiveMode: text = std::to_string(m_loginInfo.GetPassiveMode()); break;
    case CTemplNode::kPropRemotePath: text = m_loginInfo.GetRemotePath().GetPath(); break;
    case CTemplNode::kPropRetries: text = std::to_string(m_loginInfo.GetRetries()); break;
    // An unknown property number sends nothing.
    default: return;
    }
    CMsg edited(MSG_FTP_FIELD_EDITED, property, text, 0);
    CMsgBox::Instance().Broadcast(&edited);
}

void CFtpPropDlg::FillFromTemplate(CObj* object)
{
    auto* node = dynamic_cast<CTemplNode*>(object);
    // Anything but a site node leaves the form untouched: a null object, another type, or a
    // template node of another kind.
    if (!node || node->GetType() != CTemplNode::kSite)
        return;
    // The record is loaded before the password check, so the other fields still fill when the
    // password cannot be read; the box only reports the error.
    CTemplNode::ToLoginInfo(m_loginInfo, node);
    if (!node->GetPasswordError().empty())
        ErrorBox(quillon::BoxOwner(this), "The password of '" + quillon::EscapeControls(node->GetName()) +
            "' cannot be read: " + node->GetPasswordError());
    UpdateData(false);
    CMsgSend loaded(MSG_FTP_SITE_LOADED, 0);
}

void CFtpPropDlg::OnGuiMsg(CMsg* msg)
{
    switch (msg->GetId()) {
    case MSG_FTP_TEMPLATE_SELECTED:
        FillFromTemplate(msg->GetA().GetObject());
        break;
    case MSG_FTP_NODE_CHOSEN:
        // Without a node (a site being loaded) the record keeps its remote path: pressing Ok
        // without choosing a folder must not store the point without one.
        if (auto* node = dynamic_cast<CFtpNode*>(msg->GetA().GetObject())) {
            CFtpPath remote;
            remote.SetPath(node->GetRemotePath());
            m_loginInfo.SetRemotePath(remote);
            UpdateData(false);
        }
        break;
    case MSG_FTP_TEMPLATE_RELABELLED:
        FillFromTemplate(msg->GetA().GetObject());
        // The result is set to 1 whether or not the object was a site node.
        msg->SetResult(1);
        break;
    case MSG_FTP_SITE_ADDED:
        if (auto* node = dynamic_cast<CTemplNode*>(msg->GetA().GetObject())) {
            // A new template site takes its fields from the form's record; the form is then
            // refilled from the same record. The result is 1 even when the object is not a
            // template node.
            CTemplNode::FromLoginInfo(node, m_loginInfo);
            UpdateData(false);
        }
        msg->SetResult(1);
        break;
    default:
        break;
    }
}
