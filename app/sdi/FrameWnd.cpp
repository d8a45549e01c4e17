#include "app/sdi/FrameWnd.h"

#include "app/sdi/Document.h"
#include "app/sdi/View.h"
#include "ui/controls/ShownNames.h"

#include <QApplication>

#include <algorithm>

CFrameWnd::CFrameWnd(CDocument* document, QWidget* parent)
    : QMainWindow(parent), m_pDocument(document)
{
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (CView* view = ViewHolding(now))
            m_pLastView = view;
    });
}

CFrameWnd::~CFrameWnd()
{
    // The focus moves on while the window's widgets go, after this part of it is gone.
    disconnect(m_focusWatch);
}

CView* CFrameWnd::ViewHolding(QWidget* widget) const
{
    if (!m_pDocument)
        return nullptr;
    const std::vector<CView*> views = m_pDocument->GetViews();
    for (QWidget* focus = widget; focus; focus = focus->parentWidget())
        for (CView* view : views)
            if (view == focus)
                return view;
    return nullptr;
}

CView* CFrameWnd::GetActiveView() const
{
    if (!m_pDocument)
        return nullptr;
    if (CView* view = ViewHolding(QApplication::focusWidget()))
        return view;
    // The commands of the menu bar and the tool bar go to the view the user worked in last.
    const std::vector<CView*> views = m_pDocument->GetViews();
    if (m_pLastView && std::find(views.begin(), views.end(), m_pLastView.data()) != views.end())
        return m_pLastView.data();
    return views.empty() ? nullptr : views.front();
}

void CFrameWnd::InitialUpdateFrame()
{
    if (!m_pDocument)
        return;
    for (CView* view : m_pDocument->GetViews())
        view->OnInitialUpdate();
}

void CFrameWnd::ActivateFrame(bool)
{
    UpdateFrameTitle();
    show();
}

void CFrameWnd::UpdateFrameTitle()
{
    const QString program = GetProgramName();
    const std::string title = m_pDocument ? m_pDocument->GetTitle() : std::string();
    // The title is the solution file's name.
    setWindowTitle(title.empty() ? program : quillon::ShownName(title) + " - " + program);
}

QString CFrameWnd::GetProgramName() const
{
    return QApplication::applicationName();
}
