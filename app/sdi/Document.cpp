/*
 * Keeps the document's path, title and modified flag, and guarded pointers to the views that show
 * it. Views add and remove themselves, and the document detaches those still alive when it ends. A
 * title change calls the listener the frame set, and setting a path also adds the file to the
 * recent-file list.
 */
#include "app/sdi/Document.h"

#include "app/sdi/RecentFileList.h"
#include "app/sdi/View.h"

#include <algorithm>
#include <filesystem>

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views already deleted fail the QPointer check; the rest stop pointing here, so their
    // destructors do not call RemoveView on a document that is gone.
    for (const QPointer<CView>& view : m_views)
        if (view)
            view->DetachDocument();
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path)
{
    DeleteContents();
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
}

void CDocument::DeleteContents()
{
}

bool CDocument::SaveModified()
{
    return true;
}

void CDocument::SetPathName(const std::string& path, bool addToRecent)
{
    m_strPathName = path;
    // The title is the file name without its folder or last extension: "/a/site.sln" gives "site".
    SetTitle(std::filesystem::path(path).stem().string());
    if (addToRecent && m_pRecentFiles && !path.empty())
        m_pRecentFiles->Add(path);
}

void CDocument::SetTitle(const std::string& title)
{
    m_strTitle = title;
    if (m_titleChanged)
        m_titleChanged();
}

void CDocument::AddView(CView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.emplace_back(view);
}

void CDocument::RemoveView(CView* view)
{
    // Also drops entries whose views are already gone.
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                      [view](const QPointer<CView>& each) { return !each || each == view; }),
        m_views.end());
}

std::vector<CView*> CDocument::GetViews() const
{
    std::vector<CView*> views;
    for (const QPointer<CView>& view : m_views)
        if (view)
            views.push_back(view.data());
    return views;
}

void CDocument::UpdateAllViews(CView* sender, int hint, CObj* hintObject)
{
    // The loop runs over a copy, so a view that adds or removes views in OnUpdate cannot
    // invalidate it.
    const std::vector<QPointer<CView>> views = m_views;
    for (const QPointer<CView>& view : views)
        if (view && view != sender)
            view->OnUpdate(sender, hint, hintObject);
}
