#pragma once
// The page set of a view: owns its pages, makes their windows, shows one at a time, places it in
// an area of the view, hands commands to the pages and change codes to all of them.
//
// Each page is a child widget of the view, which Qt deletes with the view, while the set (a member
// of the document) deletes its pages when it ends. Whichever goes first, a page is deleted once:
// the set holds its pages through guarded pointers and passes over a page that is already gone.

#include "app/pages/MFCPageDlg.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

class CObj;

class CMFCPageCtrl {
public:
    CMFCPageCtrl();
    // Copies the other set's name and makes one default page per page of it.
    CMFCPageCtrl(const CMFCPageCtrl& other);
    CMFCPageCtrl& operator=(const CMFCPageCtrl& other);
    // Deletes every page that still exists.
    ~CMFCPageCtrl();

    // The list's element factory: a page with template 0, no parent, titled "Page".
    static CMFCPageDlg* CreateElement();

    // Takes the page (the set owns it from now on) under the id, with parent as its view.
    void AddPage(int id, CMFCPageDlg* page, QWidget* parent);
    // The first page with the id, or null.
    CMFCPageDlg* FindPage(int id) const;
    // TRUE when a page with the id is now the current one; an unknown id leaves none current.
    bool ShowPage(int id);
    // Places the page in the rectangle (parent coordinates) by its stretch and alignments.
    void PlacePage(CMFCPageDlg* page, int left, int top, int right, int bottom);
    // Every page, in order, gets the change code (pages without windows too).
    void Broadcast(int code, CObj* node);
    // The first page, current or not, that handles the command runs it; FALSE when none does.
    bool RouteCommand(int id);
    // Deletes every page; none is current afterwards.
    void DeleteAll();

    CMFCPageDlg* GetCurrentPage() const { return m_pCurrent.data(); }
    QWidget* GetParent() const { return m_pParent.data(); }
    // The pages that still exist, in order.
    std::vector<CMFCPageDlg*> GetPages() const;
    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    const QRect& GetParentRect() const { return m_parentRect; }

    // Moves the page's window to the rectangle without flicker, then repaints it.
    static void MovePage(CMFCPageDlg* page, const QRect& rect);

private:
    std::string m_strName;
    std::vector<QPointer<CMFCPageDlg>> m_pages;
    QPointer<CMFCPageDlg> m_pCurrent;
    QPointer<QWidget> m_pParent;
    QRect m_parentRect;
};
