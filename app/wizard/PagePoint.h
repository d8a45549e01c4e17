#pragma once
// What the wizard's source and destination pages share: the point's name (1001), its type as a
// radio group, its path (1003) or, for an FTP site, its host and folder (1005, in the same place;
// one of the two is shown), "Browse" (1004), the default name after a browse, and the checks.

#include "ui/sheet/PageWizard.h"

#include <string>
#include <vector>

class CTansPoint;
class CZemItem;
class QButtonGroup;
class QLineEdit;
class QPushButton;

class CPagePoint : public CPageWizard {
    Q_OBJECT
public:
    enum : int {
        IDC_NAME = 1001,
        IDC_PATH = 1003,
        IDC_BROWSE = 1004,
        IDC_FTP_LOCATION = 1005,
        IDC_TYPE_FOLDER = 1035,
        IDC_TYPE_FILE = 1036,
        IDC_TYPE_FTP = 1037,
        IDC_TYPE_NETWORK = 1038,
    };

    // In order: a name that is not blank (focus 1001); for a type the page offers, a location
    // that is not blank (focus on the edit that shows it: 1005 for an FTP site, else 1003); any
    // other type is refused with the page's type message. Caption "Wrong Entry".
    int Validate() override;
    // A click on a type: the FTP location and the point's name are emptied (the next browse gives
    // a fresh default name), the new type is stored and the page reloaded.
    void OnTypeChanged();
    // The browse of the page's type.
    virtual void OnBrowse() = 0;

    CZemItem* GetItem() const { return m_pItem; }
    int GetTypeIndex() const { return m_nIndex; }

protected:
    struct TypeRadio {
        int id;
        const char* text;
        int type;
    };

    // The radios in their tab order; the index of each is its place in the list.
    CPagePoint(const quillon::PageTemplate& pageTemplate, CZemItem* item, CTansPoint& point,
        const char* namePrefix, std::vector<TypeRadio> radios, const char* typeMessage);

    // Creation, with the places in dialog units.
    void PlaceName(const char* label, int y);
    void PlaceTypes(int y, const std::vector<int>& xs);
    void PlacePath(int y);

    // The radio index of a point type, -1 for a type the page does not offer; and back.
    int IndexOfType(int type) const;
    int TypeOfIndex(int index) const;
    // Controls to data (name, type and path) and data to controls (name, type, path, the FTP
    // location shown in place of the path for an FTP site, "Browse" enabled with a type).
    void SavePoint();
    void LoadPoint();
    // An empty name becomes the prefix and the last part of the point's path.
    void SetDefaultName();
    // "Connection Props" on the point's FTP login, the page saved before and loaded after. TRUE
    // on OK.
    bool BrowseFtpSite();

    CZemItem* m_pItem;
    CTansPoint& m_point;
    int m_nIndex = -1;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pPath = nullptr;
    QLineEdit* m_pFtpLocation = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QButtonGroup* m_pTypes = nullptr;

private:
    const char* m_pszNamePrefix;
    std::vector<TypeRadio> m_radios;
    const char* m_pszTypeMessage;
};
