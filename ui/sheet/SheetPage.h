#pragma once
// A page of a property sheet or wizard (CSheetHost): a widget with the hooks the sheet calls, each
// doing by default what the class library's property page did. A page is built from its template
// (id, caption and size in dialog units of "MS Shell Dlg" 8); its controls are placed in those
// units.

#include "ui/controls/DialogTemplate.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace quillon {

class CSheetHost;

// The wizard buttons a page asks its sheet for.
constexpr int PSWIZB_BACK = 1;
constexpr int PSWIZB_NEXT = 2;
constexpr int PSWIZB_FINISH = 4;

// The buttons of the page at index among count pages: Next before the last page, Back after the
// first, Finish on the last (so the last gets all three, and a single page Next and Finish).
int WizardButtonsFor(int index, int count);

struct PageTemplate {
    int id;
    const char* caption;
    int cx; // dialog units
    int cy;
};

class CSheetPage : public QWidget {
    Q_OBJECT
public:
    explicit CSheetPage(const PageTemplate& pageTemplate, QWidget* parent = nullptr);
    ~CSheetPage() override;

    int GetTemplateId() const { return m_template.id; }
    QString GetCaption() const { return QString::fromUtf8(m_template.caption); }
    // The sheet the page is in, null before it is added and after the sheet is gone.
    CSheetHost* GetSheet() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Saving: controls to data, FALSE (with the focus on the refused control) when a control
    // could not be read. Loading: data to controls.
    bool UpdateData(bool saveAndValidate = true);

    // Once, when the page is first shown: loads the controls.
    virtual bool OnInitDialog();
    // Each time the page becomes the active one; from the second time on it reloads the controls.
    virtual bool OnSetActive();
    // When the page is left (tab change, Back, Next, OK): reads the controls; FALSE keeps the page.
    virtual bool OnKillActive();
    // OK of a property sheet, for every page that was shown; FALSE keeps the sheet open.
    virtual bool OnApply();
    // Back and Next of a wizard: 0 goes on, -1 stays, another value is the template id of the
    // page to go to.
    virtual int OnWizardBack();
    virtual int OnWizardNext();
    // Finish of a wizard: TRUE lets the sheet end.
    virtual bool OnWizardFinish();
    // TRUE when the page's data may be accepted.
    virtual int Validate();

protected:
    virtual bool DoDataExchange(bool saveAndValidate);
    CDialogTemplate& Template() { return m_dialogTemplate; }

    // Shared by the page bases of the two programs.
    // In a wizard, asks the sheet for the buttons of the page's place.
    void SetButtonsForPlace();
    // 0 when Validate gives a value above 0, else -1.
    int GoOnWhenValid();
    // FALSE when OnWizardNext keeps the page; else ends the sheet with IDOK and gives TRUE.
    bool EndWhenNextPasses();

private:
    friend class CSheetHost;

    PageTemplate m_template;
    CDialogTemplate m_dialogTemplate;
    QPointer<CSheetHost> m_pSheet;
    bool m_bFirstSetActive = true;
};

} // namespace quillon
