#pragma once
// The left view (form 101): the left page set (the solution tree, page 5, and the default page)
// over the tab strip 1083 "Solution".

#include "app/sdi/View.h"

#include <QTabBar>

class CZemDoc;

class CViewLeft : public CView {
    Q_OBJECT
public:
    static constexpr int kFormId = 101;

    explicit CViewLeft(CZemDoc* document, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObj* hintObject) override;
    CMFCPageCtrl* GetPageSet() const override;
    CZemDoc* GetZemDoc() const;
    QTabBar* GetTab() const { return m_pTab; }
    void Layout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTabChange();

    QTabBar* m_pTab;
    bool m_bFilling = false;
};
