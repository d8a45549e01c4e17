/*
 * Makes the "What do you want to backup?" page. CPagePoint handles the item's source point, with
 * four radios: Folder, Network, File and FTP Site at indexes 0 to 3. This file adds the
 * include-subfolders flag, kept in the transform's filter, and a path label that names the point's
 * type. OnBrowse picks its picker by the point's type, not by the radio index.
 */
#include "app/wizard/PageSource.h"

#include "app/wizard/PointBrowse.h"
#include "engine/job/ZemItem.h"
#include "ui/controls/ControlIds.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPageSource::CPageSource(CZemItem* item)
    : CPagePoint(kTemplate, item, item->GetFromPoint(), "From",
          {{IDC_TYPE_FOLDER, "Folder", CTansPoint::kFolder},
              {IDC_TYPE_NETWORK, "Network", CTansPoint::kNetwork},
              {IDC_TYPE_FILE, "File", CTansPoint::kFile},
              {IDC_TYPE_FTP, "FTP Site", CTansPoint::kFtpSite}},
          "The source type must be entered")
{
    setObjectName("CPageSource");
    quillon::CDialogTemplate& t = Template();
    t.Place(new QLabel("What do you want to backup?", this), quillon::kNoControlId, 7, 5, 236, 8);
    PlaceName("Source Name:", 20);
    PlaceTypes(38, {7, 60, 113, 166});
    m_pPathLabel = t.Place(new QLabel("Source Folder:", this), IDC_PATH_LABEL, 7, 56, 190, 8);
    PlacePath(67);
    m_pIncludeSubfolders = t.Place(new QCheckBox("Include subfolder", this),
        IDC_INCLUDE_SUBFOLDERS, 7, 86, 120, 10);
}

CPageSource::~CPageSource() = default;

bool CPageSource::OnInitDialog()
{
    CPagePoint::OnInitDialog();
    UpdateData(false);
    return true;
}

bool CPageSource::DoDataExchange(bool saveAndValidate)
{
    CTansFilter& filter = m_pItem->GetTransform().GetFilter();
    if (saveAndValidate) {
        // Stored as 1 or 0; on load any non-zero value checks the box.
        filter.SetIncludeSubFolders(m_pIncludeSubfolders->isChecked() ? 1 : 0);
        SavePoint();
        return true;
    }
    m_pIncludeSubfolders->setChecked(filter.GetIncludeSubFolders() != 0);
    LoadPoint();
    // The label follows the stored type; a type no radio offers shows "Unknown".
    switch (m_point.GetType()) {
    case CTansPoint::kFolder:
        m_strLabel = "Source Folder:";
        break;
    case CTansPoint::kFile:
        m_strLabel = "Source File:";
        break;
    case CTansPoint::kFtpSite:
        m_strLabel = "FTP Site:";
        break;
    case CTansPoint::kNetwork:
        m_strLabel = "Network File:";
        break;
    default:
        m_strLabel = "Unknown";
        break;
    }
    // A file has no sub-folders; the flag keeps its value for another type.
    m_pIncludeSubfolders->setEnabled(m_point.GetType() != CTansPoint::kFile);
    m_pPathLabel->setText(QString::fromStdString(m_strLabel));
    return true;
}

void CPageSource::OnBrowse()
{
    UpdateData(true);
    std::string path = m_point.GetPath();
    // The save above stored the checked radio's type. For Folder, File and FTP Site the default
    // name and reload follow whether or not the picker returns OK; for Network only on OK.
    switch (m_point.GetType()) {
    case CTansPoint::kFolder:
    case CTansPoint::kFile:
        if (m_point.GetType() == CTansPoint::kFolder ? BrowseFolderPath(this, path)
                                                     : BrowseFilePath(path))
            m_point.SetPath(path);
        SetDefaultName();
        UpdateData(false);
        break;
    case CTansPoint::kFtpSite:
        BrowseFtpSite();
        SetDefaultName();
        // The default name is shown at once; else the next read of the page would empty it.
        UpdateData(false);
        break;
    case CTansPoint::kNetwork:
        if (BrowseNetworkPath(path)) {
            m_point.SetPath(path);
            SetDefaultName();
            UpdateData(false);
        }
        break;
    default:
        break;
    }
}
