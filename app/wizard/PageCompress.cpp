/*
 * Binds the "How?" page to the item's transform. LoadControls copies the transform's flags, zip
 * name, prefix, password and exclusion text into the controls, and enables them from the Compress
 * bit and the two check states. SaveControls writes the controls back into the transform.
 * DoDataExchange picks one of the two, so OnRefresh's save-then-load stores a click and re-derives
 * the enabling. The retyped password lives only on the page, in m_strRetype.
 */
#include "app/wizard/PageCompress.h"

#include "app/wizard/ExcludeDlg.h"
#include "app/wizard/WizardControls.h"
#include "engine/job/ZemItem.h"
#include "model/core/TextUtils.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/RadioGroup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The three transfer-mode flags together: SaveControls clears them all before setting the chosen
// one, and Validate tests the transform against them.
constexpr int kModeBits = CTansform::kSimpleCopy | CTansform::kCompress | CTansform::kSync;

} // namespace

CPageCompress::CPageCompress(CZemItem* item)
    : CPageWizard(kTemplate), m_pItem(item),
      m_strRetype(item ? item->GetTransform().GetZipPassword() : std::string())
{
    setObjectName("CPageCompress");
    quillon::CDialogTemplate& t = Template();
    const int none = quillon::kNoControlId;

    t.Place(new QGroupBox("Transer mode", this), none, 7, 3, 236, 26);
    // The button ids 0, 1 and 2 are the mode indexes that LoadControls computes and that index
    // kModeBit in SaveControls, so checkedId() is m_nMode directly.
    m_pMode = new QButtonGroup(this);
    auto* copy = t.Place(new QRadioButton("Simple Copy", this), IDC_SIMPLE_COPY, 16, 14, 70, 10);
    auto* compress = t.Place(new QRadioButton("Compress ", this), IDC_COMPRESS, 96, 14, 70, 10);
    auto* sync = t.Place(new QRadioButton("Synchronize", this), IDC_SYNCHRONIZE, 170, 14, 66, 10);
    // Synchronize stays in the group with id 2 although hidden, so a transform that holds kSync
    // still loads as mode 2.
    sync->hide();
    m_pMode->addButton(copy, 0);
    m_pMode->addButton(compress, 1);
    m_pMode->addButton(sync, 2);

    t.Place(new QLabel("Zip File Name:", this), none, 7, 38, 70, 8);
    m_pZipName = t.Place(new QLineEdit(this), IDC_ZIP_NAME, 80, 36, 118, 12);
    m_pAuto = t.Place(new QPushButton("Auto", this), IDC_AUTO, 203, 35, 40, 14);
    m_pAuto->setCheckable(true);
    t.Place(new QLabel("Prefix:", this), none, 7, 53, 70, 8);
    m_pPrefix = t.Place(new QLineEdit(this), IDC_PREFIX, 80, 51, 118, 12);

    m_pPasswordProtect = t.Place(new QCheckBox("Password Protect", this), IDC_PASSWORD_PROTECT,
        7, 67, 100, 10);
    t.Place(new QLabel("Password:", this), none, 7, 82, 70, 8);
    m_pPassword = t.Place(new QLineEdit(this), IDC_PASSWORD, 80, 80, 118, 12);
    m_pPassword->setEchoMode(QLineEdit::Password);
    t.Place(new QLabel("Password (retypr):", this), none, 7, 97, 70, 8);
    m_pRetype = t.Place(new QLineEdit(this), IDC_PASSWORD_RETYPE, 80, 95, 118, 12);
    m_pRetype->setEchoMode(QLineEdit::Password);

    t.Place(new QLabel("Exclude File Extensions:", this), none, 7, 114, 88, 8);
    m_pExclude = t.Place(new QLineEdit(this), IDC_EXCLUDE, 96, 112, 125, 12);
    m_pExcludeButton = t.Place(new QPushButton("...", this), IDC_EXCLUDE_BUTTON, 225, 112, 18, 12);

    // Through OnRefresh the click is first saved into the transform, because LoadControls derives
    // the enabling from the transform's bits, not from the controls.
    connect(m_pMode, &QButtonGroup::idClicked, this, [this](int) { OnRefresh(); });
    connect(m_pPasswordProtect, &QCheckBox::clicked, this, [this] { OnRefresh(); });
    connect(m_pAuto, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(m_pExcludeButton, &QPushButton::clicked, this, [this] { OnExclude(); });
}

CPageCompress::~CPageCompress() = default;

bool CPageCompress::OnInitDialog()
{
    CPageWizard::OnInitDialog();
    UpdateData(false);
    return true;
}

bool CPageCompress::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        SaveControls();
    else
        LoadControls();
    return true;
}

void CPageCompress::LoadControls()
{
    const CTansform& transform = m_pItem->GetTransform();
    m_bAuto = transform.HasBits(CTansform::kAutoZipName);
    m_bPasswordProtect = transform.HasBits(CTansform::kPasswordProtected);
    // The first mode bit found wins, in the order Simple Copy, Compress, Synchronize; with none of
    // them m_nMode is -1 and is passed on as -1.
    if (transform.HasBits(CTansform::kSimpleCopy))
        m_nMode = 0;
    else if (transform.HasBits(CTansform::kCompress))
        m_nMode = 1;
    else if (transform.HasBits(CTansform::kSync))
        m_nMode = 2;
    else
        m_nMode = -1;
    m_strExclude = transform.GetFilter().GetExcludeText();
    m_strPrefix = transform.GetZipPrefix();

    // Example: Compress with Auto checked and Password Protect unchecked enables Auto, Password
    // Protect and Prefix, and disables the zip name and both password edits.
    const bool compress = transform.HasBits(CTansform::kCompress);
    m_pZipName->setEnabled(compress && !m_bAuto);
    m_pAuto->setEnabled(compress);
    m_pPasswordProtect->setEnabled(compress);
    m_pPassword->setEnabled(compress && m_bPasswordProtect);
    m_pRetype->setEnabled(compress && m_bPasswordProtect);
    m_pPrefix->setEnabled(compress && m_bAuto);

    m_pPrefix->setText(Text(m_strPrefix));
    m_pExclude->setText(Text(m_strExclude));
    quillon::CheckRadioIndex(m_pMode, m_nMode);
    m_pAuto->setChecked(m_bAuto);
    m_pPasswordProtect->setChecked(m_bPasswordProtect);
    m_pZipName->setText(Text(transform.GetZipName()));
    m_pPassword->setText(Text(transform.GetZipPassword()));
    // The retyped text comes from the page, not the item, so it survives each reload.
    m_pRetype->setText(Text(m_strRetype));
}

void CPageCompress::SaveControls()
{
    // checkedId() is -1 when no mode is checked; then the mode bits below stay as they were.
    m_nMode = m_pMode->checkedId();
    m_bAuto = m_pAuto->isChecked();
    m_bPasswordProtect = m_pPasswordProtect->isChecked();
    m_strExclude = m_pExclude->text().toStdString();
    m_strPrefix = m_pPrefix->text().toStdString();
    m_strRetype = m_pRetype->text().toStdString();

    CTansform& transform = m_pItem->GetTransform();
    transform.SetZipName(m_pZipName->text().toStdString());
    // Setting the password again clears a stored one that could not be opened; only a changed
    // text is set.
    const std::string password = m_pPassword->text().toStdString();
    if (password != transform.GetZipPassword())
        transform.SetZipPassword(password);
    transform.GetFilter().SetExcludeText(m_strExclude);
    if (m_bAuto)
        transform.SetBits(CTansform::kAutoZipName);
    else
        transform.ClearBits(CTansform::kAutoZipName);
    if (m_bPasswordProtect)
        transform.SetBits(CTansform::kPasswordProtected);
    else
        transform.ClearBits(CTansform::kPasswordProtected);
    transform.SetZipPrefix(m_strPrefix);
    // Indexed by m_nMode; e.g. mode 1 clears all three mode bits and kDeleteSource, then sets
    // kCompress, so of the three only the chosen mode flag is left set.
    static const int kModeBit[] = {CTansform::kSimpleCopy, CTansform::kCompress, CTansform::kSync};
    if (m_nMode >= 0 && m_nMode <= 2) {
        transform.ClearBits(kModeBits | CTansform::kDeleteSource);
        transform.SetBits(kModeBit[m_nMode]);
    }
}

void CPageCompress::OnRefresh()
{
    UpdateData(true);
    UpdateData(false);
}

bool CPageCompress::Refuse(QWidget* focus, const char* text)
{
    // Shows the refusal with the caption "Wrong Entry" through RefuseEntry and returns its result,
    // which Validate passes on as its own.
    return RefuseEntry(this, focus, text, "Wrong Entry");
}

int CPageCompress::Validate()
{
    // The checks run on the transform, so the page is first saved into it.
    UpdateData(true);
    const CTansform& transform = m_pItem->GetTransform();
    if (!transform.HasBits(kModeBits))
        return Refuse(nullptr, "Transform must be selected");
    const bool compress = transform.HasBits(CTansform::kCompress);
    if (compress && m_bPasswordProtect) {
        const std::string password = transform.GetZipPassword();
        // Blankness is tested on a trimmed copy but equality on the untrimmed text, so " a"
        // retyped as "a" is refused as not identical.
        if (TrimCopy(password).empty())
            return Refuse(m_pPassword, "The password field must be entered");
        if (password != m_strRetype)
            return Refuse(m_pRetype, "The password fields are not identical");
    }
    // With Auto checked a blank zip name passes.
    if (compress && !m_bAuto && TrimCopy(transform.GetZipName()).empty())
        return Refuse(m_pZipName, "The zip file name must be entered");
    return true;
}

void CPageCompress::OnExclude()
{
    // Saved first so the dialog sees what was typed on the page, and because the reload below
    // overwrites the controls from the item.
    UpdateData(true);
    CExcludeDlg dialog(*m_pItem, this);
    if (dialog.DoModal() != quillon::kIdOk)
        return;
    // Only the filter is taken from the dialog's item; the rest of the item stays as the page
    // saved it. On cancel nothing is reloaded.
    m_pItem->GetTransform().GetFilter().CopyFrom(dialog.GetItem().GetTransform().GetFilter());
    UpdateData(false);
}
