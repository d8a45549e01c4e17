#pragma once
// A page of a view: a child widget that a page set (CMFCPageCtrl) creates, shows one at a time and
// places in an area of its view. Each page takes commands (its CCommandTarget part) and hears the
// document's change codes through OnChange.

#include "ui/commands/CommandTarget.h"

#include <QRect>
#include <QString>
#include <QWidget>

class CObj;

class CMFCPageDlg : public QWidget, public quillon::CCommandTarget {
    Q_OBJECT
public:
    // Both alignments centred, not stretched, not active, nothing placed yet.
    CMFCPageDlg(int templateId, QWidget* parent, const QString& title);
    ~CMFCPageDlg() override;

    // Makes the page's window: it becomes a child of parent and builds its controls (OnInitDialog).
    // FALSE when the window could not be made.
    bool Create(QWidget* parent);
    // TRUE once Create has made the window.
    bool HasWindow() const { return m_bCreated; }

    virtual void OnActivatePage(int* pageId);
    virtual void OnDeactivatePage(int flag);
    // A change code of the document, with the node or item it is about (or null).
    virtual void OnChange(QObject* sender, int code, CObj* node);

    int GetTemplateId() const { return m_nTemplateId; }
    const QString& GetTitle() const { return m_strTitle; }
    int GetPageId() const { return m_nPageId; }
    void SetPageId(int id) { m_nPageId = id; }
    // 0 left or top, 1 centre, 2 right or bottom.
    int m_nHorzAlign = 1;
    int m_nVertAlign = 1;
    // 1: the page takes its whole area.
    int m_nStretch = 0;
    bool IsActive() const { return m_bActive != 0; }
    const QRect& GetPlacedRect() const { return m_placedRect; }
    void SetPlacedRect(const QRect& rect) { m_placedRect = rect; }

protected:
    // Builds the controls when the window is made; FALSE fails Create.
    virtual bool OnInitDialog();

    unsigned char m_bActive = 0;

private:
    int m_nTemplateId;
    QString m_strTitle;
    int m_nPageId = 0;
    QRect m_placedRect;
    bool m_bCreated = false;
};
