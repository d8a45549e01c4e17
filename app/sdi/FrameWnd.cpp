#include "app/sdi/FrameWnd.h"

#include "app/sdi/Document.h"
#include "app/sdi/View.h"

#include <QApplication>

CFrameWnd::CFrameWnd(CDocument* document, QWidget* parent)
    : QMainWindow(parent), m_pDocument(document)
{
}

CFrameWnd::~CFrameWnd() = default;

CView* CFrameWnd::GetActiveView() const
{
    if (!m_pDocument)
        return nullptr;
    const std::vector<CView*> views = m_pDocument->GetViews();
    for (QWidget* focus = QApplication::focusWidget(); focus; focus = focus->parentWidget())
        for (CView* view : views)
            if (view == focus)
                return view;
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
    setWindowTitle(title.empty() ? program : QString::fromStdString(title) + " - " + program);
}

QString CFrameWnd::GetProgramName() const
{
    return QApplication::applicationName();
}
