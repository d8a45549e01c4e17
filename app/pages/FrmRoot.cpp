/*
 * Builds the shared page base: it keeps the document, aims its drop target at this page, and
 * unregisters that target when the page ends.
 */
#include "app/pages/FrmRoot.h"

#include <QKeyEvent>

CFrmRoot::CFrmRoot(int templateId, QWidget* parent, const QString& title, CZemDoc* document)
    : CMFCPageDlg(templateId, parent, title), m_pDocument(document), m_dropTarget(this)
{
}

CFrmRoot::~CFrmRoot()
{
    // Takes the drop target's event filter off its widget before the page's parts are destroyed.
    m_dropTarget.Revoke();
}

void CFrmRoot::keyPressEvent(QKeyEvent* event)
{
    // A dialog around the page would take Esc as Cancel.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CMFCPageDlg::keyPressEvent(event);
}

void CFrmRoot::PassCommands(std::initializer_list<int> ids,
    std::function<quillon::CCommandTarget*()> target)
{
    for (int id : ids) {
        // The target is asked anew on every run and every update, so a change of target is
        // followed.
        AddCommand(id, [target, id] {
            if (quillon::CCommandTarget* to = target())
                to->RunCommand(id);
        });
        AddCommandUpdate(id, [target, id](quillon::CCommandState& state) {
            quillon::CCommandTarget* to = target();
            if (!to || !to->RunCommandUpdate(id, state))
                state.Enable(false);
        });
    }
}
