/*
 * Turns Qt drag events on one registered widget into the drop page's key states and effects, then
 * answers Qt with the page's verdict. Register installs this object as the widget's event filter.
 * On each drag event, eventFilter looks up the page through DropPage; when there is none, the
 * event passes on untouched. The effect answered on enter or move is kept in m_nLastEffect, handed
 * to the drop as its default, and reset to none after each drop.
 */
#include "app/pages/DropTarget.h"

#include <QMimeData>

namespace quillon {

// Only three buttons and three modifiers are mapped. Example: the left button with Ctrl held gives
// MK_LBUTTON | MK_CONTROL = 0x9.
int KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

int EffectOf(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

// Combines the effects of the three actions the set holds; copy and move give 1 | 2 = 3. Any other
// action bits add nothing.
int EffectsOf(Qt::DropActions actions)
{
    int effects = 0;
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        if (actions & action)
            effects |= EffectOf(action);
    return effects;
}

// Picks one action from an effect set, preferring move, then copy, then link. For example, 3 (copy
// and move) gives MoveAction and 0 gives IgnoreAction.
Qt::DropAction ActionOf(int effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

bool CDropTargetBase::Register(QWidget* widget)
{
    // Revoking first keeps at most one widget watched at a time; a null widget leaves none
    // registered.
    Revoke();
    if (!widget)
        return false;
    m_pWidget = widget;
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
    return true;
}

void CDropTargetBase::Revoke()
{
    // The guarded pointer reads as null for a widget already destroyed, so only a living widget
    // has the filter removed.
    if (m_pWidget)
        m_pWidget->removeEventFilter(this);
    m_pWidget = nullptr;
}

namespace {

// Answers an enter or move event with the effect.
void Answer(QDragMoveEvent* event, int effect)
{
    const Qt::DropAction action = ActionOf(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

} // namespace

bool CDropTargetBase::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other watched objects pass on unhandled.
    if (watched != m_pWidget)
        return false;
    CDropPage* page = nullptr;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        page = DropPage();
        break;
    default:
        return false;
    }
    // Without a page, the drag event goes on to the widget itself.
    if (!page)
        return false;
    if (event->type() == QEvent::DragLeave) {
        page->OnDragLeave();
        return true;
    }
    // Enter and move events derive from QDropEvent, so this cast holds for the three remaining
    // event types.
    auto* drag = static_cast<QDropEvent*>(event);
    const QPoint point = drag->position().toPoint();
    const int keyState = KeyStateOf(drag->buttons(), drag->modifiers());
    if (event->type() == QEvent::DragEnter) {
        m_nLastEffect = page->OnDragEnter(drag->mimeData(), keyState, point);
        Answer(static_cast<QDragMoveEvent*>(event), m_nLastEffect);
        return true;
    }
    if (event->type() == QEvent::DragMove) {
        m_nLastEffect = page->OnDragOver(drag->mimeData(), keyState, point);
        Answer(static_cast<QDragMoveEvent*>(event), m_nLastEffect);
        return true;
    }
    // The page gets the effect last answered on enter or move as its default, and the source's
    // possible actions as the effect list.
    int effect = page->OnDropEx(drag->mimeData(), m_nLastEffect,
        EffectsOf(drag->possibleActions()), point);
    // An answer of -1 hands the decision to OnDrop: success keeps the default effect and failure
    // becomes none.
    if (effect == -1)
        effect = page->OnDrop(drag->mimeData(), m_nLastEffect, point) ? m_nLastEffect
                                                                       : DROPEFFECT_NONE;
    const Qt::DropAction action = ActionOf(effect);
    if (action == Qt::IgnoreAction) {
        drag->ignore();
    } else {
        drag->setDropAction(action);
        drag->accept();
    }
    // The next drag starts from no effect.
    m_nLastEffect = DROPEFFECT_NONE;
    return true;
}

} // namespace quillon
