#pragma once
// The base of the program's own pages: a page that knows the document, carries a lock counter and
// can take drops through its drop target. Esc pressed in the page closes nothing, not even a
// dialog the page sits in.

#include "app/pages/DropPage.h"
#include "app/pages/DropTarget.h"
#include "app/pages/MFCPageDlg.h"
#include "model/bus/LockDialog.h"

#include <functional>
#include <initializer_list>

class CZemDoc;
class QKeyEvent;

class CFrmRoot : public CMFCPageDlg, public CLockDialog, public CDropPage {
    Q_OBJECT
public:
    CFrmRoot(int templateId, QWidget* parent, const QString& title, CZemDoc* document);
    ~CFrmRoot() override;

    CZemDoc* GetDocument() const { return m_pDocument; }
    void SetDocument(CZemDoc* document) { m_pDocument = document; }
    // Registered by the pages that accept drops.
    TDropTarget<CFrmRoot>& GetDropTarget() { return m_dropTarget; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The commands of the ids, and their update handlers, go to the target the function gives at
    // the time: a page hands on what the window it hosts takes. Without a target the command does
    // nothing and shows disabled.
    void PassCommands(std::initializer_list<int> ids, std::function<quillon::CCommandTarget*()> target);

    CZemDoc* m_pDocument;
    TDropTarget<CFrmRoot> m_dropTarget;
};
