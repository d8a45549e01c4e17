#pragma once
// The drop adapter of a window of type T (a widget with a CDropPage part): Qt's drag enter, move,
// leave and drop events on the window go to the operations of the window's drop page. The key
// state comes from the event's buttons and modifiers; the effects none, copy, move and link are
// Qt's ignore, copy, move and link actions. A drop goes to OnDropEx with the effect last answered
// by OnDragOver (or OnDragEnter) as the default effect, and to OnDrop only when OnDropEx answers -1.

#include "app/pages/DropPage.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quillon {

int KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
int EffectOf(Qt::DropAction action);
int EffectsOf(Qt::DropActions actions);
Qt::DropAction ActionOf(int effect);

class CDropTargetBase : public QObject {
public:
    // Watches the widget's drag events and lets it take drops.
    bool Register(QWidget* widget);
    void Revoke();

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    virtual CDropPage* DropPage() const = 0;

private:
    QPointer<QWidget> m_pWidget;
    int m_nLastEffect = DROPEFFECT_NONE;
};

} // namespace quillon

template <class T>
class TDropTarget : public quillon::CDropTargetBase {
public:
    explicit TDropTarget(T* window = nullptr) : m_pWindow(window) {}
    void SetWindow(T* window) { m_pWindow = window; }

protected:
    CDropPage* DropPage() const override
    {
        return m_pWindow ? static_cast<CDropPage*>(m_pWindow)->GetDropPage() : nullptr;
    }

private:
    T* m_pWindow;
};
