#pragma once
// The note pane (form 149): the note bar across the top over the run-text box 1021. The box shows
// the document's run text; when the text only grew, the new lines are appended instead of the
// whole text being set again, so a long run does not copy a growing text for every line.

#include "app/sdi/View.h"
#include "model/bus/LockDialog.h"

#include <QPlainTextEdit>

#include <string>

class CNoteBar;
class CZemDoc;

class CNoteView : public CView, public CLockDialog {
    Q_OBJECT
public:
    static constexpr int kFormId = 149;
    // The note bar's height while it shows, and the band left while it does not.
    static constexpr int kBarHeight = 36;
    static constexpr int kBandHeight = 6;

    explicit CNoteView(CZemDoc* document, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObj* hintObject) override;
    CZemDoc* GetZemDoc() const;
    CNoteBar* GetNoteBar() const { return m_pBar; }
    QPlainTextEdit* GetEdit() const { return m_pEdit; }
    void Layout();
    // 1: the note bar shows (kBarHeight pixels), 0: a band of kBandHeight.
    int m_nBarShown = 1;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowRunText();

    CNoteBar* m_pBar;
    QPlainTextEdit* m_pEdit;
    // How much of the run text the box holds.
    size_t m_nShown = 0;
};
