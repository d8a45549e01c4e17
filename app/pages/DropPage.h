#pragma once
// The drop interface of a page. The data object is the drag's QMimeData; effects and key states
// keep the class library's numbers, which the drop adapter (TDropTarget) translates from Qt's.

#include <QPoint>

class QMimeData;

// Drop effects.
constexpr int DROPEFFECT_NONE = 0;
constexpr int DROPEFFECT_COPY = 1;
constexpr int DROPEFFECT_MOVE = 2;
constexpr int DROPEFFECT_LINK = 4;
// Key state bits.
constexpr int MK_LBUTTON = 0x1;
constexpr int MK_RBUTTON = 0x2;
constexpr int MK_SHIFT = 0x4;
constexpr int MK_CONTROL = 0x8;
constexpr int MK_MBUTTON = 0x10;
constexpr int MK_ALT = 0x20;

class CDropPage {
public:
    virtual ~CDropPage() = default;

    virtual CDropPage* GetDropPage() { return this; }
    virtual bool OnDrop(const QMimeData* data, int dropEffect, QPoint point);
    virtual int OnDragEnter(const QMimeData* data, int keyState, QPoint point);
    virtual int OnDragOver(const QMimeData* data, int keyState, QPoint point);
    virtual void OnDragLeave() {}
    // -1 asks for OnDrop.
    virtual int OnDropEx(const QMimeData* data, int defaultEffect, int effectList, QPoint point);
    // Qt's item views scroll by themselves during a drag; nothing calls it.
    virtual int OnDragScroll(int keyState, QPoint point);
};
