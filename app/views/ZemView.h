#pragma once
// The right view (form 102): the name of the selected node (static 1006) over the tab strips 1081
// (the right pages that fit the selection, each tab carrying its page id) and 1082 ("Transactions
// Performed", shown only until the left view shows its first page), and the current right page.

#include "app/sdi/View.h"
#include "model/bus/LockDialog.h"

#include <QLabel>
#include <QTabBar>

class CZemDoc;

class CZemView : public CView, public CLockDialog {
    Q_OBJECT
public:
    static constexpr int kFormId = 102;

    explicit CZemView(CZemDoc* document, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObj* hintObject) override;
    CMFCPageCtrl* GetPageSet() const override;
    CZemDoc* GetZemDoc() const;

    // -1 without the index, else the tab's page id.
    int PageIdOf(int index) const;
    void UpdateTabs();
    void ShowRightPage(int pageId);
    void OnLeftPageChanged();
    void Layout();

    QTabBar* GetTabs() const { return m_pTabs; }
    QTabBar* GetPerformedTab() const { return m_pPerformed; }
    QLabel* GetNameLabel() const { return m_pName; }
    bool IsInitialised() const { return m_bInitialised != 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTabChange();
    void OnPerformedTabChange();
    // Sets the second tab for a point kind: the folder page or the FTP page.
    void FitSecondTab(int pageId, const QString& title);

    QLabel* m_pName;
    QTabBar* m_pTabs;
    QTabBar* m_pPerformed;
    unsigned char m_bInitialised = 0;
};
