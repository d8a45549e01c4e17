/*
 * Makes the "Where?" page. CPagePoint handles the item's destination point, with the radios
 * Folder, Network and FTP Site at indexes 0 to 2. This file adds the source path, shown as a
 * label, and the item's disabled flag; both are exchanged in DoDataExchange beside the point.
 * OnBrowse picks its picker by that radio index.
 */
#include "app/wizard/PageDestination.h"

#include "app/wizard/PointBrowse.h"
#include "engine/job/ZemItem.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/ShownNames.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPageDestination::CPageDestination(CZemItem* item)
    : CPagePoint(kTemplate, item, item->GetToPoint(), "To",
          {{IDC_TYPE_FOLDER, "Folder", CTansPoint::kFolder},
              {IDC_TYPE_NETWORK, "Network", CTansPoint::kNetwork},
              {IDC_TYPE_FTP, "FTP Site", CTansPoint::kFtpSite}},
          "The destination type must be entered"),
      m_bDisabled(item->IsDisabled())
{
    setObjectName("CPageDestination");
    quillon::CDialogTemplate& t = Template();
    const int none = quillon::kNoControlId;
    t.Place(new QLabel("Where do you want your backup copy will be saved?", this), none, 7, 5,
        236, 8);
    t.Place(new QLabel("Source:", this), none, 7, 18, 30, 8);
    m_pSource = t.Place(new QLabel(this), IDC_SOURCE, 40, 18, 203, 8);
    // Plain text, so a path is never read as rich text markup.
    m_pSource->setTextFormat(Qt::PlainText);
    PlaceName("Short Name:", 31);
    PlaceTypes(49, {7, 60, 113});
    t.Place(new QLabel("Destination folder:", this), none, 7, 66, 190, 8);
    PlacePath(77);
    m_pDisabled = t.Place(new QCheckBox("Disabled", this), IDC_DISABLED, 7, 96, 80, 10);
}

CPageDestination::~CPageDestination() = default;

bool CPageDestination::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        SavePoint();
        m_bDisabled = m_pDisabled->isChecked();
        m_pItem->SetDisabled(m_bDisabled);
        return true;
    }
    LoadPoint();
    const int type = m_point.GetType();
    // The path edit is disabled for FTP Site and for any type the page does not offer.
    m_pPath->setEnabled(type == CTansPoint::kFolder || type == CTansPoint::kNetwork);
    m_pSource->setText(quillon::ShownName(m_pItem->GetFromPoint().GetPath()));
    m_bDisabled = m_pItem->IsDisabled();
    m_pDisabled->setChecked(m_bDisabled);
    return true;
}

void CPageDestination::OnBrowse()
{
    UpdateData(true);
    std::string path = m_point.GetPath();
    // m_nIndex was just set by the save from the checked radio: 0 Folder, 1 Network, 2 FTP Site;
    // -1, with none checked, does nothing.
    switch (m_nIndex) {
    case 0:
    case 1:
        if (m_nIndex == 0 ? BrowseFolderPath(this, path) : BrowseNetworkPath(path)) {
            m_point.SetPath(path);
            SetDefaultName();
            UpdateData(false);
        }
        break;
    case 2:
        if (BrowseFtpSite()) {
            SetDefaultName();
            // The default name is shown at once; else the next read of the page would empty it.
            UpdateData(false);
        }
        break;
    default:
        break;
    }
}
