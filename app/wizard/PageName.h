#pragma once
// The base of the three name pages of the wizard sheet (solution, project, job): a prompt and the
// edit 1001 bound to the item text that GetNameText names. A name of blanks only is refused with
// "The Name field must be entered"; the name itself is stored as typed, blanks and all.

#include "ui/sheet/PageWizard.h"

#include <string>

class CZemItem;
class CZemNode;
class QLineEdit;

class CPageName : public CPageWizard {
    Q_OBJECT
public:
    enum : int { IDC_NAME = 1001 };

    // The item text that the page edits (the item keeps its texts behind getters and setters).
    virtual std::string GetNameText() const = 0;
    virtual void SetNameText(const std::string& name) = 0;

    CZemItem* GetItem() const { return m_pItem; }
    CZemNode* GetNode() const { return m_pNode; }

protected:
    // item and node are not owned; node may be null.
    CPageName(const quillon::PageTemplate& pageTemplate, const char* prompt, CZemItem* item,
        CZemNode* node);

    bool DoDataExchange(bool saveAndValidate) override;
    // Reads the edit; when the name is blank, the focus goes to 1001 and "Entry is Missing" is
    // shown. TRUE when the name may be taken.
    bool CheckName();
    // The text at construction: the default when the item holds none.
    void DefaultName(const char* name);

    CZemItem* m_pItem;
    CZemNode* m_pNode;
    QLineEdit* m_pEdit = nullptr;
};
