/*
 * Implements the shared point page over a reference to one of the item's points. Subclasses build
 * their controls with PlaceName, PlaceTypes and PlacePath, then exchange data with SavePoint and
 * LoadPoint. A radio's button id is its index in m_radios, and IndexOfType and TypeOfIndex map
 * between that index and the point's type. Type clicks, FTP browses and Validate save the page
 * before acting, so they work on the point's current values.
 */
#include "app/wizard/PagePoint.h"

#include "app/wizard/PointBrowse.h"
#include "app/wizard/WizardControls.h"
#include "engine/job/TansPoint.h"
#include "engine/job/ZemItem.h"
#include "model/core/TextUtils.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/RadioGroup.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CPagePoint::CPagePoint(const quillon::PageTemplate& pageTemplate, CZemItem* item,
    CTansPoint& point, const char* namePrefix, std::vector<TypeRadio> radios,
    const char* typeMessage)
    : CPageWizard(pageTemplate), m_pItem(item), m_point(point), m_pszNamePrefix(namePrefix),
      m_radios(std::move(radios)), m_pszTypeMessage(typeMessage)
{
}

void CPagePoint::PlaceName(const char* label, int y)
{
    quillon::CDialogTemplate& t = Template();
    t.Place(new QLabel(label, this), quillon::kNoControlId, 7, y + 2, 52, 8);
    m_pName = t.Place(new QLineEdit(this), IDC_NAME, 60, y, 183, 12);
}

void CPagePoint::PlaceTypes(int y, const std::vector<int>& xs)
{
    quillon::CDialogTemplate& t = Template();
    m_pTypes = new QButtonGroup(this);
    // xs needs one x position per radio; each button id is the radio's index, so checkedId() gives
    // m_nIndex.
    for (size_t i = 0; i < m_radios.size(); ++i) {
        auto* radio = t.Place(new QRadioButton(m_radios[i].text, this), m_radios[i].id, xs[i], y,
            54, 10);
        m_pTypes->addButton(radio, static_cast<int>(i));
    }
    connect(m_pTypes, &QButtonGroup::idClicked, this, [this](int) { OnTypeChanged(); });
}

void CPagePoint::PlacePath(int y)
{
    quillon::CDialogTemplate& t = Template();
    m_pPath = t.Place(new QLineEdit(this), IDC_PATH, 7, y, 190, 12);
    // Same rectangle as the path edit; LoadPoint shows exactly one of the two.
    m_pFtpLocation = t.Place(new QLineEdit(this), IDC_FTP_LOCATION, 7, y, 190, 12);
    // The site is edited in "Connection Props"; text typed here would never be read.
    m_pFtpLocation->setReadOnly(true);
    m_pFtpLocation->hide();
    m_pBrowse = t.Place(new QPushButton("Browse", this), IDC_BROWSE, 201, y - 1, 42, 14);
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

int CPagePoint::IndexOfType(int type) const
{
    // Example: on the source page (Folder, Network, File, FTP Site) kFile gives 2; the destination
    // page offers no file type, so there it gives -1.
    for (size_t i = 0; i < m_radios.size(); ++i)
        if (m_radios[i].type == type)
            return static_cast<int>(i);
    return -1;
}

int CPagePoint::TypeOfIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(m_radios.size()) ? m_radios[index].type : -1;
}

void CPagePoint::SavePoint()
{
    m_point.SetName(m_pName->text().toStdString());
    m_nIndex = m_pTypes->checkedId();
    // With no radio checked, checkedId() is -1 and the type is left as it was.
    if (m_nIndex >= 0)
        m_point.SetType(TypeOfIndex(m_nIndex));
    m_point.SetPath(m_pPath->text().toStdString());
    // A folder typed by hand lacks the closing separator that Browse gives.
    m_point.EndFolderPath(&m_point == &m_pItem->GetToPoint());
}

void CPagePoint::LoadPoint()
{
    m_pName->setText(QString::fromStdString(m_point.GetName()));
    m_pPath->setText(QString::fromStdString(m_point.GetPath()));
    m_nIndex = IndexOfType(m_point.GetType());
    const bool ftp = m_point.GetType() == CTansPoint::kFtpSite;
    if (ftp)
        m_pFtpLocation->setText(QString::fromStdString(m_point.GetLocation()));
    m_pFtpLocation->setVisible(ftp);
    m_pPath->setVisible(!ftp);
    m_pBrowse->setEnabled(m_nIndex != -1);
    quillon::CheckRadioIndex(m_pTypes, m_nIndex);
}

void CPagePoint::OnTypeChanged()
{
    // LoadPoint sets this edit only for an FTP site, so without the clear a previous site's text
    // would stay in it.
    m_pFtpLocation->clear();
    UpdateData(true);
    // Emptied between save and load so the reload shows the name blank and SetDefaultName fills it
    // after the next browse.
    m_point.SetName("");
    UpdateData(false);
}

void CPagePoint::SetDefaultName()
{
    if (m_point.GetName().empty())
        m_point.SetName(MakeDefaultPointName(m_pszNamePrefix, m_point.GetPath()));
}

bool CPagePoint::BrowseFtpSite()
{
    UpdateData(true);
    // The page is reloaded whatever the dialog returns.
    const bool ok = BrowseFtpLogin(this, m_point);
    UpdateData(false);
    return ok;
}

int CPagePoint::Validate()
{
    UpdateData(true);
    auto refuse = [this](QWidget* focus, const char* text) {
        return static_cast<int>(RefuseEntry(this, focus, text, "Wrong Entry"));
    };
    if (TrimCopy(m_point.GetName()).empty())
        return refuse(m_pName, "The name field must be entered");
    if (IndexOfType(m_point.GetType()) < 0)
        return refuse(nullptr, m_pszTypeMessage);
    // The location, not the path, is checked; the focus goes to whichever edit is shown for the
    // point's kind.
    if (TrimCopy(m_point.GetLocation()).empty())
        return refuse(m_point.IsFtp() ? m_pFtpLocation : m_pPath,
            "The path/url field must be entered");
    return 1;
}
